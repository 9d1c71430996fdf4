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

// bash hands a completion function the line split at its word-break characters (":" and "="
// among them) with the quotes left in, so the script splits the line up to the cursor itself,
// taking quotes and backslashes away as the shell will: the program gets the words a command
// gets. Each candidate is then quoted as the word under the cursor is: inside "..." or '...'
// (readline completes after the opening quote and closes it, unless the text ends with a quote
// character, which is then closed here), or else with backslashes; what
// readline takes for an earlier word (after an unquoted ":" or "=") is left out of it.
constexpr std::string_view kBashScript = R"script(# bash completion for {program}
# Load it with: source <({program} completion bash)
__{id}_split_line() {{
    local line=$1 word="" ch quote="" started=0 i
    __{id}_words=() __{id}_quote="" __{id}_before_quote="" __{id}_kept=""
    local start=0 cut=0
    for ((i = 0; i < ${{#line}}; i++)); do
        ch=${{line:i:1}}
        if [[ $quote == "'" ]]; then
            if [[ $ch == "'" ]]; then quote=""; else word+=$ch; fi
        elif [[ $quote == '"' ]]; then
            if [[ $ch == '"' ]]; then
                quote=""
            elif [[ $ch == '\' && ${{line:i+1:1}} == [\"\\\$\`] ]]; then
                ((i++)); word+=${{line:i:1}}
            else
                word+=$ch
            fi
        elif [[ $ch == [[:space:]] ]]; then
            if ((started)); then __{id}_words+=("$word"); word=""; started=0; fi
            continue
        else
            ((started)) || {{ start=$i; cut=$i; }}
            if [[ $ch == "'" || $ch == '"' ]]; then
                quote=$ch; __{id}_before_quote=$word
            elif [[ $ch == '\' ]]; then
                ((i++)); word+=${{line:i:1}}
            else
                word+=$ch
                [[ $COMP_WORDBREAKS == *"$ch"* ]] && cut=$((i + 1))
            fi
        fi
        started=1
    done
    __{id}_words+=("$word")
    __{id}_quote=$quote
    ((started)) && __{id}_kept=${{line:start:cut-start}}
}}
__{id}_quote() {{
    local text=$1 ch i
    REPLY=""
    case $__{id}_quote in
    '"')
        text=${{text#"$__{id}_before_quote"}}
        for ((i = 0; i < ${{#text}}; i++)); do
            ch=${{text:i:1}}
            [[ $ch == [\"\\\$\`] ]] && REPLY+='\'
            REPLY+=$ch
        done ;;
    "'")
        text=${{text#"$__{id}_before_quote"}}
        for ((i = 0; i < ${{#text}}; i++)); do
            ch=${{text:i:1}}
            if [[ $ch == "'" ]]; then REPLY+="'\''"; else REPLY+=$ch; fi
        done ;;
    *)
        printf -v REPLY '%q' "$text"
        [[ -n $__{id}_kept && $REPLY == "$__{id}_kept"* ]] && REPLY=${{REPLY:${{#__{id}_kept}}}} ;;
    esac
    # readline closes the quote only when the text does not end with the quote character already.
    [[ -n $__{id}_quote && $REPLY == *"$__{id}_quote" ]] && REPLY+=$__{id}_quote
    return 0
}}
__{id}_complete() {{
    local __{id}_words __{id}_quote __{id}_before_quote __{id}_kept REPLY line
    __{id}_split_line "${{COMP_LINE:0:COMP_POINT}}"
    COMPREPLY=()
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        __{id}_quote "$line"
        COMPREPLY+=("$REPLY")
    done < <("${{COMP_WORDS[0]}}" __complete "${{__{id}_words[@]:1}}" 2>/dev/null)
    return 0
}}
complete -o default -F __{id}_complete {program}
)script";

// zsh's compadd quotes what it inserts for the word under the cursor itself; the words and the
// prefix it gives the function still hold the quotes typed, so they are unquoted first.
constexpr std::string_view kZshScript = R"script(#compdef {program}
# zsh completion for {program}
# Load it with: source <({program} completion zsh)   (after compinit)
_{id}() {{
    local -a candidates
    candidates=(${{(f)"$("${{words[1]}}" __complete "${{(@Q)words[2,CURRENT-1]}}" \
      "${{(Q)PREFIX}}" 2>/dev/null)"}})
    (( ${{#candidates}} )) && compadd -- "${{candidates[@]}}"
}}
if [ "$funcstack[1]" = "_{id}" ]; then
    _{id} "$@"
else
    compdef _{id} {program}
fi
)script";

// fish unquotes the earlier words (-o) and matches and quotes the candidates itself, quotes
// typed in the word under the cursor included; so the program is given that word only when it
// asks for flags, and offers everything otherwise.
constexpr std::string_view kFishScript = R"script(# fish completion for {program}
# Load it with: {program} completion fish | source
function __{id}_complete
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l program $tokens[1]
    set -e tokens[1]
    string match -q -- '-*' "$current"; or set current ""
    $program __complete $tokens "$current" 2>/dev/null
end
complete -c {program} -f -a '(__{id}_complete)'
)script";

// PowerShell gives the words as typed: a quoted one is read by its value, and a candidate that
// holds a blank or a character PowerShell reads specially is inserted between single quotes.
constexpr std::string_view kPowershellScript = R"script(# powershell completion for {program}
# Load it with: {program} completion powershell | Out-String | Invoke-Expression
Register-ArgumentCompleter -Native -CommandName '{program}' -ScriptBlock {{
    param($wordToComplete, $commandAst, $cursorPosition)
    $elements = @($commandAst.CommandElements |
        Where-Object {{ $_.Extent.StartOffset -lt $cursorPosition }} |
        ForEach-Object {{
            if ($_ -is [System.Management.Automation.Language.StringConstantExpressionAst]) {{ $_.Value }}
            else {{ $_.Extent.Text }}
        }})
    $program = $elements[0]
    $words = @()
    if ($elements.Count -gt 1) {{ $words = @($elements[1..($elements.Count - 1)]) }}
    if ($wordToComplete -ne '' -and $words.Count -gt 0) {{
        if ($words.Count -gt 1) {{ $words = @($words[0..($words.Count - 2)]) }} else {{ $words = @() }}
    }}
    $typed = $wordToComplete
    if ($typed -match '^[''"]') {{ $typed = $typed.Substring(1) -replace '[''"]$', '' }}
    # An empty argument is lost on its way to a program in PowerShell 5; the program reads '""' as empty.
    $current = if ($typed -eq '') {{ '""' }} else {{ $typed }}
    & $program __complete @words $current 2>$null | ForEach-Object {{
        $text = $_
        if ($text -match '[\s''"`$;,(){{}}|&@#<>]') {{ $text = "'" + ($text -replace "'", "''") + "'" }}
        [System.Management.Automation.CompletionResult]::new($text, $_, 'ParameterValue', $_)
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
  std::string_view script = shell == "bash"   ? kBashScript
                            : shell == "zsh"  ? kZshScript
                            : shell == "fish" ? kFishScript
                                              : kPowershellScript;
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
  cmd->shortHelp = kCompletionShortHelp;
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
  const bool helpPath = Internals::builtin(*cmd) && cmd->parent() == &root && cmd->name() == "help";
  if (helpPath) std::tie(cmd, rest) = Internals::find(root, Args(rest));
  if (cmd->completeArg && !helpPath && !Internals::hasAvailableCommands(*cmd)) {
    // Flags typed before the cursor are parsed, so that the completer sees their values; a line
    // the parser refuses gets no candidates.
    auto positional = Internals::parseFlags(*cmd, rest);
    if (!positional) return {};
    for (std::string& candidate : cmd->completeArg(*cmd, *positional, current)) {
      if (candidate.find_first_of("\r\n") != std::string::npos) continue;
      if (std::string_view(candidate).starts_with(current)) candidates.push_back(std::move(candidate));
    }
    return candidates;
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
