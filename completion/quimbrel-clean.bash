# Bash completion for quimbrel-clean: its options (also from a prefix of a
# long one), only those the command line so far leaves room for; the lists
# not named yet, after --clean and in --clean=LIST,LIST; the formats after
# --format; after --undo= and --backup= only the numbers of the backups
# that exist in the directories the line names; game directories and data
# files as operands, from the -C directory on. Installed where
# bash-completion loads it when the command is first completed; `source` it
# by hand elsewhere.

# The long option that $1, maybe shortened, names alone, in REPLY; empty
# when it names none or several, as the program itself decides.
_quimbrel_clean_long()
{
    local option
    REPLY=
    for option in --directory --show --backup --clean --dry-run --no-backup --undo \
        --quiet --format --help --version; do
        if [[ $option == "$1"* ]]; then
            [[ $option == "$1" ]] && { REPLY=$option; return; }
            [[ -n $REPLY ]] && { REPLY=; return; }
            REPLY=$option
        fi
    done
}

# The list that $1 names, by its name in any case or by its menu key, in
# REPLY; empty for any other word.
_quimbrel_clean_list()
{
    local names=(adding subtracting multiplying dividing all)
    REPLY=${1,,}
    case $REPLY in
        [1-5]) REPLY=${names[REPLY - 1]} ;;
        adding | subtracting | multiplying | dividing | all) ;;
        *) REPLY= ;;
    esac
}

# The lists not named by the words after $1 (names or keys), into the
# array that $1 names: none once all is named, and all only while no list
# is, so that no list is offered a second time.
_quimbrel_clean_unnamed()
{
    local -n unnamed=$1
    local word named=" "
    for word in "${@:2}"; do
        _quimbrel_clean_list "$word"
        named+="$REPLY "
    done
    unnamed=()
    [[ $named == *" all "* ]] && return
    for word in adding subtracting multiplying dividing; do
        [[ $named == *" $word "* ]] || unnamed+=("$word")
    done
    [[ $named == " " ]] && unnamed+=(all)
}

# The paths the shell will make of the word $2, into the array that $1
# names: the word without its quotes ('...', "...", \x), a leading ~ as
# $HOME, a glob expanded (unless $3 is "literal"). None when the word holds
# what only running it could tell ($, `).
# shellcheck disable=SC2034 # made names the caller's array
_quimbrel_clean_paths()
{
    local -n made=$1
    local word=$2 text='' pattern='' quote='' glob='' c i
    made=()
    # shellcheck disable=SC2088 # the ~ as typed, which the shell expands
    if [[ $word == '~' || $word == '~/'* ]]; then
        text=$HOME pattern=$HOME word=${word:1}
    fi
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote= && continue
        elif [[ $c == "'" && -z $quote || $c == '"' ]]; then
            [[ $quote ]] && quote= || quote=$c
            continue
        elif [[ $c == [\$\`] ]]; then
            return
        elif [[ $c == \\ ]]; then
            c=${word:++i:1}
            # Inside double quotes a backslash quotes only " \ $ and `.
            [[ $quote && $c != [\"\\\$\`] ]] && text+=\\ pattern+=\\\\
        elif [[ -z $quote && $c == [*?[] ]]; then
            glob=yes pattern+=$c
            continue
        fi
        text+=$c
        [[ $c == [*?[\]\\] ]] && pattern+=\\
        pattern+=$c
    done
    if [[ $glob && ${3-} != literal ]]; then
        mapfile -t made < <(compgen -G "$pattern")
    else
        made=("$text")
    fi
}

# Whether $1, a file name without directory, is a backup that can be taken
# in each directory of the array that $2 names: a regular file, not a link.
_quimbrel_clean_backup_in_all()
{
    local -n into=$2
    local directory
    for directory in "${into[@]}"; do
        [[ -f $directory/$1 && ! -L $directory/$1 ]] || return 1
    done
}

_quimbrel_clean()
{
    local cur prev words cword split
    _init_completion -s || return

    # What the command line holds, the word being completed left out.
    local show='' clean='' clean_equals='' undo='' dry_run='' no_backup='' quiet='' backup=''
    local format='' ended=
    local -a directories=() operands=() given=() values=()
    local i j word
    for ((i = 1; i < ${#words[@]}; i++)); do
        ((i == cword)) && continue
        word=${words[i]}
        if [[ $ended || $word != -?* ]]; then
            operands+=("$word")
            continue
        fi
        case $word in
            --)
                ended=yes
                ;;
            --*)
                _quimbrel_clean_long "${word%%=*}"
                case $REPLY in
                    --directory | --format)
                        if [[ $word == *=* ]]; then
                            word=${word#*=}
                        else
                            ((++i))
                            word=${words[i]-}
                            ((i == cword)) && word=
                        fi
                        [[ $REPLY == --format ]] && format=yes
                        [[ $REPLY == --directory && $word ]] && directories+=("$word")
                        ;;
                    --show) show=yes ;;
                    --backup) backup=yes ;;
                    --undo) undo=yes ;;
                    --dry-run) dry_run=yes ;;
                    --no-backup) no_backup=yes ;;
                    --quiet) quiet=yes ;;
                    --clean)
                        clean=yes
                        if [[ $word == *=* ]]; then
                            clean_equals=yes
                            IFS=, read -ra values <<<"${word#*=}"
                            given+=("${values[@]}")
                        fi
                        ;;
                esac
                ;;
            *)
                # Short options, run together as getopt takes them: -nq, -Cdir.
                for ((j = 1; j < ${#word}; j++)); do
                    case ${word:j:1} in
                        n) dry_run=yes ;;
                        q) quiet=yes ;;
                        C)
                            if ((j + 1 < ${#word})); then
                                directories+=("${word:j+1}")
                            elif ((++i != cword)) && [[ ${words[i]-} ]]; then
                                directories+=("${words[i]}")
                            fi
                            break
                            ;;
                    esac
                done
                ;;
        esac
    done
    # In 1.1.0's form, --clean without '=', the operands are its lists.
    local lists_are_operands=''
    [[ $clean && ! $clean_equals ]] && lists_are_operands=yes && given+=("${operands[@]}")

    # The -C directory, each entered from the one before.
    local base='' directory
    local -a paths
    for directory in "${directories[@]}"; do
        _quimbrel_clean_paths paths "$directory" literal
        directory=${paths[0]-}
        [[ $directory == /* ]] && base=$directory || base=${base:+$base/}$directory
    done

    local long=''
    if [[ $prev == --* ]]; then
        _quimbrel_clean_long "$prev"
        long=$REPLY
    fi
    if [[ $prev =~ ^-[hnq]*C$ || $long == --directory ]]; then
        _filedir -d
        return
    fi
    case $long in
        --format)
            COMPREPLY=($(compgen -W 'text json' -- "${cur,,}"))
            return
            ;;
        --undo | --backup)
            # A number comes only with '=': --undo=2.
            if [[ $split == true ]]; then
                # The game directories of the line: the operands (a data
                # file's own directory), from the -C directory on.
                local -a games=()
                local operand path
                for operand in "${operands[@]}"; do
                    _quimbrel_clean_paths paths "$operand"
                    for path in "${paths[@]}"; do
                        [[ $path == quimbrel.dat ]] && path=.
                        [[ $path == */quimbrel.dat ]] && path=${path%/quimbrel.dat}
                        [[ $path == /* || -z $base ]] || path=$base/$path
                        games+=("$path")
                    done
                done
                ((${#operands[@]} == 0)) && games=("${base:-.}")
                if ((${#games[@]} > 0)); then
                    local number name
                    for number in 1 2 3 4 5 6 7 8 9 10; do
                        name=quimbrel.dat.~$number~
                        ((number == 1)) && name=quimbrel.dat~
                        _quimbrel_clean_backup_in_all "$name" games && COMPREPLY+=("$number")
                    done
                    COMPREPLY=($(compgen -W "${COMPREPLY[*]}" -- "$cur"))
                fi
                return
            fi
            ;;
        --clean)
            if [[ $split == true ]]; then
                # The last of LIST,LIST..., after the ones before it.
                local before=''
                [[ $cur == *,* ]] && before=${cur%,*},
                IFS=, read -ra values <<<"$before"
                _quimbrel_clean_unnamed values "${given[@]}" "${values[@]}"
                COMPREPLY=($(compgen -P "$before" -W "${values[*]}" -- "${cur##*,}"))
                return
            fi
            ;;
    esac
    $split && return

    if [[ $cur == -* && ! $ended ]]; then
        local -a options=(-C --directory=)
        if [[ ! $show && ! $clean && ! $undo ]]; then
            [[ $no_backup || $dry_run || $quiet ]] || options+=(--show)
            [[ $no_backup || $dry_run || $backup ]] || options+=(--undo --undo=)
            if [[ ! $backup ]]; then
                options+=(--clean=)
                # Without '=' the operands would become lists.
                local all_lists=yes
                for word in "${operands[@]}"; do
                    _quimbrel_clean_list "$word"
                    [[ $REPLY ]] || all_lists=''
                done
                [[ $all_lists ]] && options+=(--clean)
            fi
            [[ $no_backup || $dry_run || $backup || $quiet ]] || options+=(--no-backup)
            ((${#words[@]} == 2)) && options+=(-h --help --version)
        else
            [[ ($clean || $undo) && ! $quiet ]] && options+=(-q --quiet)
            [[ $format ]] || options+=(--format=)
            [[ $show && ! $backup ]] && options+=(--backup --backup=)
            [[ $clean && ! $dry_run && ! $no_backup ]] && options+=(-n --dry-run --no-backup)
        fi
        COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    if [[ $lists_are_operands ]]; then
        _quimbrel_clean_unnamed values "${given[@]}"
        COMPREPLY=($(compgen -W "${values[*]}" -- "${cur,,}"))
        return
    fi
    # The menu takes one directory.
    [[ ! $show && ! $clean && ! $undo ]] && ((${#operands[@]} > 0)) && return

    # Game directories, and data files, which name their directory.
    _quimbrel_clean_paths paths "$cur" literal
    local typed=${paths[0]-$cur} from=''
    [[ $base && $typed != /* ]] && from=$base/
    local IFS=$'\n' found
    for found in $(compgen -d -- "$from$typed"); do
        COMPREPLY+=("${found#"$from"}/")
    done
    for found in $(compgen -f -- "$from$typed"); do
        [[ $found == quimbrel.dat || $found == */quimbrel.dat ]] && COMPREPLY+=("${found#"$from"}")
    done
    compopt -o filenames
    # A single directory goes on with its contents.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace
} &&
    complete -F _quimbrel_clean quimbrel-clean
