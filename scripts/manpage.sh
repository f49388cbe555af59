#!/usr/bin/env bash
# Writes a program's manual page from its own --help, so that the page and
# the help never differ: manpage.sh PROGRAM SECTION OUT.gz
#
# NAME comes from the first line of PROGRAM --help ("nvhost: what it is"),
# the version from PROGRAM --version; then the whole --help under
# DESCRIPTION, and the --help of every subcommand that it lists (under
# "Subcommands:") in a section of its own, theirs one level down too. Lines longer than 72 columns are
# folded under the start of their description (man indents the text by 7). The page is compressed
# without a time stamp, as Debian keeps manual pages.
set -euo pipefail

program=$1 section=$2 out=$3
name=$(basename "$program")

# The help with the program named as installed, folded for an 80-column
# terminal, as roff text that is shown as it stands.
help_block() {
  "$@" --help | sed -e "s|^Usage: [^ ]*|Usage: $name|" | awk '
    function indent_of(line,   i) {
      # the description starts after the first run of two blanks past the option
      i = match(substr(line, 3), /[^ ]  +[^ ]/)
      if (i == 0) return 4
      i += 2
      while (substr(line, i + 1, 1) == " ") i++
      return i
    }
    {
      line = $0
      if (length(line) <= 72) { print line; next }
      pad = indent_of(line)
      if (pad > 40) pad = 4
        while (length(line) > 72) {
        cut = 72
        while (cut > pad + 10 && substr(line, cut, 1) != " ") cut--
        if (cut <= pad + 10) cut = 72
        piece = substr(line, 1, cut)
        sub(/ +$/, "", piece)
        print piece
        rest = substr(line, cut + 1)
        sub(/^ +/, "", rest)
        line = sprintf("%" pad "s%s", "", rest)
      }
      print line
    }' | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

first=$("$program" --help | head -n 1)
what=${first#*: }
what=${what%.}
version=$("$program" --version)
# The subcommands that a --help lists under "Subcommands:".
subcommands_of() {
  "$@" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'
}
subcommands=$(subcommands_of "$program")

{
  upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')
  printf '.TH %s %s "" "%s"\n' "$upper" "$section" "$version"
  printf '.SH NAME\n%s \\- %s\n' "$name" "$(printf '%s' "$what" | sed 's/\\/\\e/g')"
  printf '.SH DESCRIPTION\n.nf\n'
  help_block "$program"
  printf '.fi\n'
  for sub in $subcommands; do
    printf '.SH "%s"\n.nf\n' "$(printf '%s %s' "$name" "$sub" | tr '[:lower:]' '[:upper:]')"
    help_block "$program" "$sub"
    printf '.fi\n'
    # One level further down (nvhost user add, ...).
    for subsub in $(subcommands_of "$program" "$sub"); do
      printf '.SS "%s"\n.nf\n' "$(printf '%s %s %s' "$name" "$sub" "$subsub" | tr '[:lower:]' '[:upper:]')"
      help_block "$program" "$sub" "$subsub"
      printf '.fi\n'
    done
  done
} | gzip -9 -n >"$out"
