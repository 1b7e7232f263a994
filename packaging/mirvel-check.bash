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
  if [[ $prev == --list ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  elif [[ $cur == --list=* ]]; then
    COMPREPLY=($(compgen -f -P --list= -- "${cur#--list=}"))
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
