// The framework's own commands: `help`, `completion` and the hidden `__complete`.
//
// The completion scripts know nothing of the command tree: at each completion they call the
// program back as `<program> __complete <words before the cursor...> <word under the cursor>`,
// which prints the candidates one per line. So completion always matches the program installed.
// A last argument of two double quotes ("\"\"") stands for an empty word: PowerShell 5 cannot
// pass an empty argument to a program.
#include <fmt/format.h>

#include <algorithm>
#include <ostream>

#include "cli/internals.h"
#include "cli/text.h"

namespace plovrin::cli {
namespace {

// The program name as a shell function name: letters, digits and "_".
std::string identifier(std::string_view program) {
  std::string id;
  for (char c : program) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    id += plain ? c : '_';
  }
  return id;
}

constexpr std::string_view bashScript = R"script(# bash completion for {program}
# Load it with: source <({program} completion bash)
__{id}_complete() {{
    local cur="${{COMP_WORDS[COMP_CWORD]}}"
    local line
    COMPREPLY=()
    while IFS= read -r line; do
        [ -n "$line" ] && COMPREPLY+=("$line")
    done < <("${{COMP_WORDS[0]}}" __complete "${{COMP_WORDS[@]:1:COMP_CWORD-1}}" "$cur" 2>/dev/null)
    return 0
}}
complete -o default -F __{id}_complete {program}
)script";

constexpr std::string_view zshScript = R"script(#compdef {program}
# zsh completion for {program}
# Load it with: source <({program} completion zsh)   (after compinit)
_{id}() {{
    local -a candidates
    candidates=(${{(f)"$("${{words[1]}}" __complete "${{(@)words[2,CURRENT-1]}}" \
      "${{words[CURRENT]}}" 2>/dev/null)"}})
    (( ${{#candidates}} )) && compadd -- "${{candidates[@]}}"
}}
if [ "$funcstack[1]" = "_{id}" ]; then
    _{id} "$@"
else
    compdef _{id} {program}
fi
)script";

constexpr std::string_view fishScript = R"script(# fish completion for {program}
# Load it with: {program} completion fish | source
function __{id}_complete
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l program $tokens[1]
    set -e tokens[1]
    $program __complete $tokens "$current" 2>/dev/null
end
complete -c {program} -f -a '(__{id}_complete)'
)script";

constexpr std::string_view powershellScript = R"script(# powershell completion for {program}
# Load it with: {program} completion powershell | Out-String | Invoke-Expression
Register-ArgumentCompleter -Native -CommandName '{program}' -ScriptBlock {{
    param($wordToComplete, $commandAst, $cursorPosition)
    $elements = @($commandAst.CommandElements |
        Where-Object {{ $_.Extent.StartOffset -lt $cursorPosition }} |
        ForEach-Object {{ $_.Extent.Text }})
    $program = $elements[0]
    $words = @()
    if ($elements.Count -gt 1) {{ $words = @($elements[1..($elements.Count - 1)]) }}
    if ($wordToComplete -ne '' -and $words.Count -gt 0) {{
        if ($words.Count -gt 1) {{ $words = @($words[0..($words.Count - 2)]) }} else {{ $words = @() }}
    }}
    # An empty argument is lost on its way to a program in PowerShell 5; the program reads '""' as empty.
    $current = if ($wordToComplete -eq '') {{ '""' }} else {{ $wordToComplete }}
    & $program __complete @words $current 2>$null | ForEach-Object {{
        [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)
    }}
}}
)script";

std::unique_ptr<Command> newShellCommand(std::string shell, std::string program, std::string longHelp) {
  auto cmd = std::make_unique<Command>();
  cmd->use = shell;
  cmd->shortHelp = "Generate the autocompletion script for " + shell;
  cmd->longHelp = std::move(longHelp);
  cmd->args = noArgs();
  cmd->run = [shell, program](Command& self, const Args&) -> Status {
    self.out() << completionScript(shell, program);
    self.out().flush();
    if (!self.out()) return errorf("write completion script: output failed");
    return ok();
  };
  Internals::markBuiltin(*cmd, false);
  return cmd;
}

}  // namespace

std::string completionScript(std::string_view shell, std::string_view program) {
  std::string_view script = shell == "bash"   ? bashScript
                            : shell == "zsh"  ? zshScript
                            : shell == "fish" ? fishScript
                                              : powershellScript;
  return fmt::format(fmt::runtime(script), fmt::arg("program", program), fmt::arg("id", identifier(program)));
}

std::unique_ptr<Command> newHelpCommand(const Command& root) {
  auto cmd = std::make_unique<Command>();
  cmd->use = "help [command]";
  cmd->shortHelp = "Help about any command";
  cmd->longHelp = fmt::format(
      "Help provides help for any command in the application.\n"
      "Simply type {} help [path to command] for full details.",
      root.name());
  cmd->run = [](Command& self, const Args& args) -> Status {
    Command* target = &self.root();
    for (const std::string& word : args) {
      target = target->findChild(word);
      if (!target) return errorf("unknown help topic {}", goQuote(fmt::format("{}", fmt::join(args, " "))));
    }
    return target->help();
  };
  Internals::markBuiltin(*cmd, false);
  return cmd;
}

std::unique_ptr<Command> newCompletionCommand(const Command& root) {
  std::string program = root.name();
  auto cmd = std::make_unique<Command>();
  cmd->use = "completion";
  cmd->shortHelp = "Generate the autocompletion script for the specified shell";
  cmd->longHelp = fmt::format(
      "Generate the autocompletion script for {} for the specified shell.\n"
      "See each sub-command's help for details on how to use the generated script.",
      program);
  cmd->args = noArgs();
  cmd->add(
      newShellCommand("bash", program,
                      fmt::format("Generate the autocompletion script for the bash shell.\n\n"
                                  "To load completions in your current shell session:\n\n"
                                  "\tsource <({0} completion bash)\n\n"
                                  "To load completions for every new session, write the script to\n"
                                  "the bash-completion directory, for example:\n\n"
                                  "\t{0} completion bash > ~/.local/share/bash-completion/completions/{0}",
                                  program)));
  cmd->add(
      newShellCommand("zsh", program,
                      fmt::format("Generate the autocompletion script for the zsh shell.\n\n"
                                  "To load completions in your current shell session (after compinit):\n\n"
                                  "\tsource <({0} completion zsh)\n\n"
                                  "To load completions for every new session, write the script as _{0}\n"
                                  "into a directory of your $fpath:\n\n"
                                  "\t{0} completion zsh > \"${{fpath[1]}}/_{0}\"",
                                  program)));
  cmd->add(newShellCommand("fish", program,
                           fmt::format("Generate the autocompletion script for the fish shell.\n\n"
                                       "To load completions in your current shell session:\n\n"
                                       "\t{0} completion fish | source\n\n"
                                       "To load completions for every new session:\n\n"
                                       "\t{0} completion fish > ~/.config/fish/completions/{0}.fish",
                                       program)));
  cmd->add(newShellCommand("powershell", program,
                           fmt::format("Generate the autocompletion script for powershell.\n\n"
                                       "To load completions in your current shell session:\n\n"
                                       "\t{0} completion powershell | Out-String | Invoke-Expression\n\n"
                                       "To load completions for every new session, add the output of the\n"
                                       "above command to your powershell profile.",
                                       program)));
  Internals::markBuiltin(*cmd, false);
  return cmd;
}

std::unique_ptr<Command> newCompleteCommand() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "__complete";
  cmd->shortHelp = "Print the completion candidates for the words typed so far";
  cmd->disableFlagParsing = true;
  cmd->run = [](Command& self, const Args& args) -> Status {
    for (const std::string& candidate : completionCandidates(self.root(), args)) {
      self.out() << candidate << "\n";
    }
    self.out().flush();
    return ok();
  };
  Internals::markBuiltin(*cmd, true);
  return cmd;
}

std::vector<std::string> completionCandidates(Command& root, Args words) {
  std::string current = words.empty() ? "" : words.back();
  if (!words.empty()) words.pop_back();
  if (current == "\"\"") current.clear();

  auto [found, remaining] = Internals::find(root, words);
  Command* cmd = found;
  Args rest = remaining;
  if (std::find(rest.begin(), rest.end(), "--") != rest.end()) return {};
  if (!words.empty() && Internals::takesNextWord(*cmd, words.back())) return {};  // a flag's value

  std::vector<std::string> candidates;
  if (std::string_view(current).starts_with("-")) {
    if (current.find('=') != std::string::npos) return {};
    std::vector<Flag*> flags = Internals::visibleFlags(*cmd);
    std::sort(flags.begin(), flags.end(), [](Flag* a, Flag* b) { return a->name < b->name; });
    for (Flag* flag : flags) {
      std::string name = "--" + flag->name;
      if (std::string_view(name).starts_with(current)) candidates.push_back(name);
    }
    for (Flag* flag : flags) {
      std::string name = flag->shorthand ? std::string("-") + flag->shorthand : "";
      if (!name.empty() && std::string_view(name).starts_with(current)) candidates.push_back(name);
    }
    return candidates;
  }

  // `help <command path>` completes the path of a command.
  if (Internals::builtin(*cmd) && cmd->parent() == &root && cmd->name() == "help") {
    std::tie(cmd, rest) = Internals::find(root, Args(rest));
  }
  if (Internals::firstCommandWord(*cmd, rest)) return {};  // past the sub-command words
  std::vector<Command*> children = Internals::availableCommands(*cmd);
  for (Command* child : children) {
    if (std::string_view(child->name()).starts_with(current)) candidates.push_back(child->name());
  }
  if (!current.empty()) {
    for (Command* child : children) {
      for (const std::string& alias : child->aliases) {
        if (std::string_view(alias).starts_with(current)) candidates.push_back(alias);
      }
    }
  }
  return candidates;
}

}  // namespace plovrin::cli
