#!/usr/bin/env bash
# The bash, fish and zsh completions and the manual page of qtx-k27ctl against the tool itself:
# every command of its help is completed and described, every function name is completed after
# "set button K", and options complete. Arguments: the qtx-k27ctl executable, the bash completion,
# the rendered man page, the fish completion, the zsh completion.
set -uo pipefail
ctl=$1 completion=$2 page=$3 fish_completion=$4 zsh_completion=$5
here=$(dirname "$0")
fail=0
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
source "$completion"
PATH=$(dirname "$ctl"):$PATH

complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _qtx_k27ctl qtx-k27ctl "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
  printf '%s\n' "${COMPREPLY[@]}"
}
expect() {  # expect "what" WORD... -- the words typed
  local want=$1 name=$2
  shift 2
  local got
  got=$(complete_words "$@")  # not piped into grep -q: its early exit would fail the pipe
  if ! grep -qx -- "$want" <<< "$got"; then
    echo "FAIL: '$*' does not complete to $want ($name)"
    fail=1
  fi
}

commands=$("$ctl" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p; s/^  \([a-z]\+\)$/\1/p' | sort -u)
[ -n "$commands" ] || { echo "FAIL: no commands in --help"; exit 1; }
rendered=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
for c in $commands; do
  expect "$c" command qtx-k27ctl ""
  grep -qE "^ +$c( |$)" <<< "$rendered" || { echo "FAIL: the man page does not describe $c"; fail=1; }
done
for o in --json --fn --yes --help --version --device; do
  expect "$o" option qtx-k27ctl "${o:0:3}"
done
for f in $("$ctl" values functions); do
  expect "$f" function qtx-k27ctl set button 3 ""
done
expect volume-up "after --fn" qtx-k27ctl --fn set button 2 vol
expect bind "profile word" qtx-k27ctl profile b
expect 1000 rate qtx-k27ctl set rate 1

# fish: the same commands and function names.
fish_complete() { fish -c "source '$fish_completion'; complete -C '$1'" | cut -f1; }
fish_commands=$(fish_complete "qtx-k27ctl ")
fish_functions=$(fish_complete "qtx-k27ctl set button 3 ")
for c in $commands; do
  grep -qx -- "$c" <<< "$fish_commands" || { echo "FAIL: fish does not complete the command $c"; fail=1; }
done
for f in $("$ctl" values functions); do
  grep -qx -- "$f" <<< "$fish_functions" || { echo "FAIL: fish does not complete the function $f"; fail=1; }
done

# zsh: the completion function's matches (zsh_complete.zsh stands in for the line editor).
zsh_commands=$(zsh -f "$here/zsh_complete.zsh" "$zsh_completion" qtx-k27ctl "")
zsh_functions=$(zsh -f "$here/zsh_complete.zsh" "$zsh_completion" qtx-k27ctl --fn set button 3 "")
zsh_options=$(zsh -f "$here/zsh_complete.zsh" "$zsh_completion" qtx-k27ctl -)
for c in $commands; do
  grep -qx -- "$c" <<< "$zsh_commands" || { echo "FAIL: zsh does not complete the command $c"; fail=1; }
done
for f in $("$ctl" values functions); do
  grep -qx -- "$f" <<< "$zsh_functions" || { echo "FAIL: zsh does not complete the function $f"; fail=1; }
done
grep -qx -- --json <<< "$zsh_options" || { echo "FAIL: zsh does not complete --json"; fail=1; }
exit $fail
