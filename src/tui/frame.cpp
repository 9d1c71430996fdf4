/*
 * Builds the path line and the key help as styled text. The path line and the short help measure
 * what they have built against the terminal's width, and a width of 0 switches that limit off. The
 * full help has no such limit and only lines up its key column.
 */
#include "tui/frame.h"

#include <algorithm>

#include "support/unicode.h"
#include "tui/layout.h"
#include "tui/term/width.h"

namespace plovrin::tui {

namespace {
std::string joined(const Env& env, const std::vector<std::string>& crumbs, std::size_t from, bool elided) {
  const std::string separator = env.styles.muted(" › ");
  std::string line = elided ? "…" : "";
  for (std::size_t i = from; i < crumbs.size(); ++i) {
    if (i > from || elided) line += separator;
    line += crumbs[i];
  }
  return line;
}
}  // namespace

std::string breadcrumb(const Env& env, const std::vector<std::string>& crumbs) {
  std::size_t from = 0;
  std::string line = joined(env, crumbs, from, false);
  // At width 20, "Home › Library › Topic" takes 22 cells, so one crumb goes and "… › Library ›
  // Topic" fits with 19. The last condition stops the loop at one crumb, even if that is still too
  // wide.
  while (env.width > 0 && term::visibleWidth(line) > static_cast<std::size_t>(env.width) &&
         crumbs.size() - from > 1) {
    ++from;
    line = joined(env, crumbs, from, true);
  }
  return line;
}

std::string shortHelp(const Env& env, const std::vector<Binding>& bindings) {
  std::string line;
  std::size_t used = 0;
  for (const Binding& binding : bindings) {
    // The separator belongs to the item, so its width is counted before the item is accepted.
    std::string item = line.empty() ? "" : env.styles.muted(" • ");
    item += env.styles.key(binding.helpKey) + " " + env.styles.muted(binding.helpDescription);
    const std::size_t width = term::visibleWidth(item);
    if (env.width > 0 && used + width > static_cast<std::size_t>(env.width)) break;
    line += item;
    used += width;
  }
  return line;
}

std::string fullHelp(const Env& env, const std::vector<Binding>& bindings) {
  std::size_t widest = 0;
  for (const Binding& binding : bindings) widest = std::max(widest, charCount(binding.helpKey));
  std::string out;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    if (i > 0) out += '\n';
    out += env.styles.key(columns(bindings[i].helpKey, widest + 2)) +
           env.styles.muted(bindings[i].helpDescription);
  }
  return out;
}

}  // namespace plovrin::tui
