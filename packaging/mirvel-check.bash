# bash completion for mirvel-check. The options are read from the program's
# own --help, so they follow the installed version.
_mirvel_check() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} word
  local IFS=$'\n'
  COMPREPLY=()
  # Past "--" every word is a directory.
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    [[ $word == -- ]] && { COMPREPLY=($(compgen -d -- "$cur")); return; }
  done
  # Options that take a file, and one that takes a pattern.
  local files='--list|--exclude-from|--write-sums|--check-sums|--files-from'
  if [[ $prev == @($files) ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  elif [[ $cur == @($files)=* ]]; then
    COMPREPLY=($(compgen -f -P "${cur%%=*}=" -- "${cur#*=}"))
  elif [[ $prev == --exclude ]]; then
    return
  elif [[ $cur == -* ]]; then
    local options
    options=$("${COMP_WORDS[0]}" --help 2>/dev/null |
      sed -n 's/^ \{1,\}\(-[^ ].*\)/\1/p' | sed 's/   .*//; s/  .*//' |
      grep -oE '(^|[ ,])--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,')
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -d -- "$cur"))
  fi
}
complete -o filenames -F _mirvel_check mirvel-check
