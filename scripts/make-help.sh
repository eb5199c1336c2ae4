#!/bin/sh
# Prints `make help`: the Makefile's targets in their sections (users,
# developers, releases), then the variables a user may set, with their
# values now. It is read from the Makefile itself, so that a target cannot
# be added without its line:
#   TARGET...: PREREQUISITES ##SECTION text    (SECTION: user, dev or release)
#   # comment                                  (the line before a variable)
#   NAME ?= default
# make expands the targets, the texts and the variables (run from make help,
# it sees the same command line), so $(CROSS) lists the processors and
# $(LV2DIR) the folder this install would fill.
# Usage: make-help.sh MAKEFILE
set -eu
# The Makefile as make names it (MAKEFILE_LIST: a leading blank, and the
# blanks of the folders' names, which make cannot tell apart).
makefile=${1:?usage: make-help.sh MAKEFILE}
makefile=${makefile#"${makefile%%[! ]*}"}
# One $(info) a line, for make to expand: "T section targets text" or
# "V name value comment", tab-separated.
infos=$(awk '
  /^[A-Za-z_][A-Za-z0-9_]* \?=/ {
    printf "\t@:$(info V\t%s\t$(%s)\t%s)\n", $1, $1, comment
  }
  { comment = /^# / ? substr($0, 3) : "" }
  /##/ && !/^[\t#]/ {
    line = $0
    help = substr(line, index(line, "##") + 2)
    rule = substr(line, 1, index(line, "##") - 1)
    if (rule !~ /^[^#=]*[^:=]:([^=]|$)/) {
      printf "%s:%d: a help line (##) on a line that is no rule\n", FILENAME, NR > "/dev/stderr"; bad = 1; next
    }
    section = help; sub(/[ \t].*/, "", section)
    text = help; sub(/^[^ \t]*[ \t]*/, "", text)
    if (section !~ /^(user|dev|release)$/ || text == "") {
      printf "%s:%d: a help line needs ##user, ##dev or ##release and its text\n", FILENAME, NR > "/dev/stderr"; bad = 1; next
    }
    # The targets: what comes before the rule'"'"'s colon, past any $(...).
    targets = ""; depth = 0
    for (i = 1; i <= length(rule); i++) {
      c = substr(rule, i, 1)
      if (c == "(") depth++
      if (c == ")") depth--
      if (c == ":" && depth == 0) break
      targets = targets c
    }
    printf "\t@:$(info T\t%s\t%s\t%s)\n", section, targets, text
  }
  END { exit bad }' "$makefile")
# The sections in their order, the users' first; a long list of targets
# gets a line of its own.
make -s -f "$makefile" --eval "tovric-make-help:
$infos" tovric-make-help | awk -F '\t' '
  function entry(names, text) {
    gsub(/[ \t]+/, " ", names); sub(/^ /, "", names); sub(/ $/, "", names)
    if (length(names) > 18) printf "  %s\n%23s%s\n", names, "", text
    else printf "  %-20s %s\n", names, text
  }
  $1 == "T" { n[$2]++; names[$2, n[$2]] = $3; text[$2, n[$2]] = $4 }
  $1 == "V" { nv++; var[nv] = $2; value[nv] = $3; about[nv] = $4 }
  END {
    print "Usage: make [TARGET] [VARIABLE=value ...]; a bare make builds the plugin."
    split("user dev release", order, " ")
    title["user"] = "For users:"; title["dev"] = "For developers:"; title["release"] = "For releases:"
    for (s = 1; s <= 3; s++) {
      printf "\n%s\n", title[order[s]]
      for (i = 1; i <= n[order[s]]; i++) entry(names[order[s], i], text[order[s], i])
    }
    print "\nVariables (the head of the Makefile), with their values now:"
    for (i = 1; i <= nv; i++)
      printf "  %-14s %s\n%17s%s\n", var[i], about[i], "", value[i] == "" ? "(empty)" : "= " value[i]
  }'
