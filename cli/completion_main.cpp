// wbu-completion FILE: writes the bash completion of wbu to FILE. It walks wbu's own command line
// (makeCommandLine()) and value table, so the completion offers what wbu takes and nothing else.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/value_table.h"

namespace {

using wbu::cli::BridgeValue;

// Every word goes into the script unquoted inside a double-quoted list: a word that would need
// quoting stops the build rather than a broken script reaching users.
std::string checkedWord(std::string_view word) {
  const bool plain = !word.empty() && std::ranges::all_of(word, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '=';
  });
  if (!plain) throw std::runtime_error("cannot complete the word \"" + std::string(word) + "\"");
  return std::string(word);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + checkedWord(word);
  return text;
}

// What the completion offers for a positional argument, by the name wbu gives it in --help.
std::string argumentKind(const CLI::Option& positional) {
  const std::string& name = positional.get_single_name();
  std::string kind = "word";                      // BRIDGE and the like: nothing to offer
  if (name == "NAME") kind = "name";              // get: value names
  if (name == "NAME=VALUE") kind = "assignment";  // set: value names with '='
  if (name == "FILE" || name == "MANIFEST") kind = "file";
  const bool repeated = positional.get_items_expected_max() >= CLI::detail::expected_max_vector_size;
  return repeated ? kind + "..." : kind;
}

// One case of _wbu_describe: the command at path (its words joined by spaces) and those below it.
void describe(std::ostream& out, const CLI::App& command, const std::string& path) {
  std::vector<std::string> subcommands, options, valued, fileValued, arguments;
  for (const CLI::App* subcommand : command.get_subcommands({}))
    subcommands.push_back(subcommand->get_name());
  for (const CLI::Option* option : command.get_options()) {
    if (!option->nonpositional()) {
      arguments.push_back(argumentKind(*option));
      continue;
    }
    std::vector<std::string> names;
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    // A hidden option (no group) is still skipped with its value, but never offered.
    if (!option->get_group().empty()) {
      for (const std::string& name : option->get_lnames()) options.push_back("--" + name);
    }
    if (option->get_items_expected_max() > 0) {  // a flag expects none
      valued.insert(valued.end(), names.begin(), names.end());
      if (option->get_type_name() == "FILE") fileValued.insert(fileValued.end(), names.begin(), names.end());
    }
  }
  out << "        \"" << path << "\")\n"
      << "            subcommands=\"" << joined(subcommands) << "\"\n"
      << "            options=\"" << joined(options) << "\"\n"
      << "            valued=\"" << joined(valued) << "\"\n"
      << "            file_valued=\"" << joined(fileValued) << "\"\n"
      << "            arguments=\"" << joined(arguments) << "\"\n"
      << "            ;;\n";
  for (const CLI::App* subcommand : command.get_subcommands({})) {
    describe(out, *subcommand, path.empty() ? subcommand->get_name() : path + " " + subcommand->get_name());
  }
}

void writeScript(std::ostream& out) {
  const auto line = wbu::cli::makeCommandLine();
  std::vector<std::string> valueNames;
  for (const BridgeValue* value : wbu::cli::managerValues()) valueNames.emplace_back(value->name);

  out << R"(# bash completion for wbu. Written by wbu-completion from wbu's own command line when wbu is
# built: change the commands in cli/, not this file.

_wbu_values=")"
      << joined(valueNames) << R"("

# The command at a path of words ("" for wbu itself, "config save" for one inside "config"): its
# subcommands, its options, those that take the next word as their value, those whose value is a
# file, and the kinds of its positional arguments in order ("name..." repeats).
_wbu_describe()
{
    case $1 in
)";
  describe(out, line->app, "");
  out << R"(        *)
            subcommands="" options="" valued="" file_valued="" arguments=""
            ;;
    esac
}

_wbu()
{
    local cur prev words cword
    _init_completion -n =: || return

    local path="" subcommands options valued file_valued arguments
    _wbu_describe ""
    local position=0 expecting="" i word
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -n $expecting ]]; then
            expecting=""
        elif [[ $word == -* ]]; then
            [[ $word != *=* && " $valued " == *" $word "* ]] && expecting=$word
        elif ((position == 0)) && [[ " $subcommands " == *" $word "* ]]; then
            path=${path:+$path }$word
            _wbu_describe "$path"
        else
            ((position++))
        fi
    done

    if [[ -n $expecting ]]; then
        [[ " $file_valued " == *" $expecting "* ]] && _filedir
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    if [[ -n $subcommands ]]; then
        ((position == 0)) && COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
        return
    fi

    local -a kinds=($arguments)
    local kind=""
    if ((position < ${#kinds[@]})); then
        kind=${kinds[position]}
    elif ((${#kinds[@]} > 0)) && [[ ${kinds[-1]} == *... ]]; then
        kind=${kinds[-1]}
    fi
    case ${kind%...} in
        name)
            COMPREPLY=($(compgen -W "$_wbu_values" -- "$cur"))
            ;;
        assignment)
            if [[ $cur != *=* ]]; then
                COMPREPLY=($(compgen -W "$_wbu_values" -S = -- "$cur"))
                ((${#COMPREPLY[@]} > 0)) && compopt -o nospace
            fi
            ;;
        file)
            _filedir
            ;;
    esac
} &&
    complete -F _wbu wbu
)";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: wbu-completion FILE\n";
    return 2;
  }
  try {
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    writeScript(out);
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "wbu-completion: " << error.what() << '\n';
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
