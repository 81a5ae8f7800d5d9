# bash completion of qtx-k27ctl
_qtx_k27ctl()
{
    local cur prev words cword
    _init_completion || return

    local options="-d --device --json --fn --yes --help --version"
    case $prev in
        -d | --device)
            COMPREPLY=($(compgen -W "0 1 2 3" -- "$cur"))
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # The words without the options (and the number after -d).
    local args=() i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -d | --device) ((i++)) ;;
            -*) ;;
            *) args+=("${words[i]}") ;;
        esac
    done

    case ${#args[@]} in
        0)
            COMPREPLY=($(compgen -W "list info get set values profile flash check help" -- "$cur"))
            return
            ;;
    esac
    case ${args[0]} in
        set)
            if ((${#args[@]} == 1)); then
                COMPREPLY=($(compgen -W "rate stage dpi light effect colour brightness speed button" -- "$cur"))
                return
            fi
            case ${args[1]} in
                rate) ((${#args[@]} == 2)) && COMPREPLY=($(compgen -W "125 250 500 1000" -- "$cur")) ;;
                stage) ((${#args[@]} == 2)) && COMPREPLY=($(compgen -W "1 2 3 4 5" -- "$cur")) ;;
                dpi) ((${#args[@]} == 2)) && COMPREPLY=($(compgen -W "1 2 3 4 5" -- "$cur")) ;;
                light) ((${#args[@]} == 2)) && COMPREPLY=($(compgen -W "on off" -- "$cur")) ;;
                effect)
                    ((${#args[@]} == 2)) &&
                        COMPREPLY=($(compgen -W "breathe all-light dpi-breathe dpi marquee streamer" -- "$cur"))
                    ;;
                brightness) ((${#args[@]} == 2)) && COMPREPLY=($(compgen -W "0 1 2" -- "$cur")) ;;
                speed) ((${#args[@]} == 2)) && COMPREPLY=($(compgen -W "0 1 2 3" -- "$cur")) ;;
                button)
                    case ${#args[@]} in
                        2) COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur")) ;;
                        3) COMPREPLY=($(compgen -W "$("${words[0]}" values functions 2>/dev/null)" -- "$cur")) ;;
                        4) [[ ${args[3]} == launch ]] && _filedir ;;
                    esac
                    ;;
            esac
            ;;
        profile)
            if ((${#args[@]} == 1)); then
                COMPREPLY=($(compgen -W "list activate name bind export import" -- "$cur"))
                return
            fi
            case ${#args[@]} in
                2) [[ ${args[1]} != list ]] && COMPREPLY=($(compgen -W "1 2 3 4 5" -- "$cur")) ;;
                3)
                    case ${args[1]} in
                        bind) _filedir ;;
                        export | import) _filedir QTX-K27 ;;
                    esac
                    ;;
            esac
            ;;
        values)
            ((${#args[@]} == 1)) && COMPREPLY=($(compgen -W "functions" -- "$cur"))
            ;;
        flash | check)
            ((${#args[@]} == 1)) && _filedir '@(hex|HEX)'
            ;;
        help)
            ((${#args[@]} == 1)) && COMPREPLY=($(compgen -W "list info get set values profile flash check" -- "$cur"))
            ;;
    esac
} &&
    complete -F _qtx_k27ctl qtx-k27ctl
