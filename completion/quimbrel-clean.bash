# Bash completion for quimbrel-clean: its options (also from a prefix of a
# long one), the list names after --clean, the formats after --format, the
# backup numbers after --undo= and --backup=, and directories after -C.
# Installed where bash-completion loads it when the command is first
# completed; `source` it by hand elsewhere.

# The long option that $1, maybe shortened, names alone; nothing when it
# names none or several, as the program itself decides.
_quimbrel_clean_long()
{
    local option found=
    for option in --directory --show --backup --clean --dry-run --no-backup --undo \
        --format --help --version; do
        if [[ $option == "$1"* ]]; then
            [[ $option == "$1" ]] && { printf '%s\n' "$option"; return; }
            [[ -n $found ]] && return
            found=$option
        fi
    done
    [[ -n $found ]] && printf '%s\n' "$found"
}

_quimbrel_clean()
{
    local cur prev words cword split
    _init_completion -s || return

    local lists='adding subtracting multiplying dividing all'
    case $prev in
        -C)
            _filedir -d
            return
            ;;
        --*)
            case $(_quimbrel_clean_long "$prev") in
                --directory)
                    _filedir -d
                    return
                    ;;
                --format)
                    COMPREPLY=($(compgen -W 'text json' -- "$cur"))
                    return
                    ;;
                --undo | --backup)
                    # Their number comes only with '=': --undo=2.
                    if [[ $split == true ]]; then
                        COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8 9 10' -- "$cur"))
                        return
                    fi
                    ;;
                --clean)
                    if [[ $split == true ]]; then
                        COMPREPLY=($(compgen -W "$lists" -- "$cur"))
                        return
                    fi
                    ;;
            esac
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-C --directory= --show --backup --backup= --clean --clean=
            -n --dry-run --no-backup --undo --undo= --format= -h --help --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # Behind --clean the operands are the lists.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == --* && $(_quimbrel_clean_long "${words[i]}") == --clean ]]; then
            COMPREPLY=($(compgen -W "$lists" -- "$cur"))
            return
        fi
    done
} &&
    complete -F _quimbrel_clean quimbrel-clean
