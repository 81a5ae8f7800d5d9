# Used by completion_test.sh.
# zsh_complete FILE WORD... : the matches the completion function offers for the words (the last
# one being completed), with compadd and _files stood in for (no line editor runs here).
file=$1; shift
reply=()
compadd() { local -a a; a=("$@"); a=("${(@)a[${a[(i)--]}+1,-1]}"); reply+=("${(@M)a:#${PREFIX}*}"); }
_files() { reply+=(FILES); }
source <(sed '$d' "$file")   # the definition without its closing call
words=("$@"); CURRENT=$#words; PREFIX=${words[CURRENT]}
_qtx-k27ctl
print -l -- $reply
