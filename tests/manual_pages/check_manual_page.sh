#!/usr/bin/env bash
# A manual page and the --help of the programs it documents must not drift apart:
# every switch the usage lists appears in the page, and the page formats without a
# warning.
#   check_manual_page.sh PAGE PROGRAM [PROGRAM...]
set -u
page=$1
shift
command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[[ -z $warnings ]] || { echo "FAIL: $page formats with warnings:"; echo "$warnings"; exit 1; }

# Plain ASCII, one long line per paragraph and no hyphenation, so that a switch is
# never split at a line end and reads as its usage writes it.
text=$(groff -man -Tascii -P-cbou -rLL=1000n -rHY=0 "$page" 2>/dev/null)

# The switches of a usage: on the lines that list them (a line starting with a switch),
# every word that starts with '-' after a blank or a comma. A value written on to the
# switch ("-p<pw>") leaves the switch's letters; a range ("-m0..-m5") names both ends.
usage_switches() {
  grep -E '^ +-' | grep -oE '(^|[ ,])-[^ ,;)]*' | sed -E 's/^[ ,]//' |
    sed -E 's/\.\./\n/g' | sed -E 's/<[^>]*>$/</'
}

# A switch with a value written on to it only has to begin a word; the others must end
# there too ("-o" is not found in "-o+").
in_page() {
  local switch=$1 escaped
  if [[ $switch == *'<' ]]; then
    escaped=$(printf '%s' "${switch%<}" | sed -E 's/[][\.*^$+?(){}|]/\\&/g')
    grep -qE "(^|[ ,\[(|])$escaped" <<<"$text"
  else
    escaped=$(printf '%s' "$switch" | sed -E 's/[][\.*^$+?(){}|]/\\&/g')
    grep -qE "(^|[ ,\[(|])$escaped($|[^A-Za-z0-9+-])" <<<"$text"
  fi
}

missing=0
checked=0
for program in "$@"; do
  help=$("$program" --help) || { echo "FAIL: $program --help did not succeed"; exit 1; }
  switches=$(usage_switches <<<"$help" | sort -u)
  [[ -n $switches ]] || { echo "FAIL: no switches found in the usage of $program"; exit 1; }
  while IFS= read -r switch; do
    checked=$((checked + 1))
    in_page "$switch" || { echo "FAIL: $(basename "$program") lists '${switch%<}' but $(basename "$page") does not"; missing=1; }
  done <<<"$switches"
done
((missing == 0)) || exit 1
echo "PASS: $(basename "$page") formats cleanly and names the $checked switches of the usage"
