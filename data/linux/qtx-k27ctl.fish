# fish completion of qtx-k27ctl
function __qtx_k27ctl_words
    # The words typed so far without the options (and the number after -d).
    set -l words (commandline -opc)
    set -e words[1]
    set -l out
    set -l skip 0
    for w in $words
        if test $skip -eq 1
            set skip 0
        else if contains -- $w -d --device
            set skip 1
        else if not string match -q -- '-*' $w
            set -a out $w
        end
    end
    if set -q out[1]
        printf '%s\n' $out
    end
end

function __qtx_k27ctl_at
    # True when the words so far are exactly the arguments.
    set -l words (__qtx_k27ctl_words)
    test (count $words) -eq (count $argv); or return 1
    for i in (seq (count $argv))
        test "$argv[$i]" = '*' -o "$argv[$i]" = "$words[$i]"; or return 1
    end
    return 0
end

complete -c qtx-k27ctl -f
complete -c qtx-k27ctl -s d -l device -x -d 'the mouse numbered N by list'
complete -c qtx-k27ctl -l json -d 'machine-readable output'
complete -c qtx-k27ctl -l fn -d 'set button: the FN layer'
complete -c qtx-k27ctl -s y -l yes -d 'flash without asking'
complete -c qtx-k27ctl -s h -l help -d 'help'
complete -c qtx-k27ctl -l version -d 'the version'

complete -c qtx-k27ctl -n '__qtx_k27ctl_at' -a 'list info get set values profile flash check help'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set' -a 'rate stage dpi light effect colour brightness speed button'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set rate' -a '125 250 500 1000'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set light' -a 'on off'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set effect' -a 'breathe all-light dpi-breathe dpi marquee streamer'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set brightness' -a '0 1 2'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set speed' -a '0 1 2 3'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set button' -a '1 2 3 4 5 6 7 8'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set button "*"' -a '(qtx-k27ctl values functions 2>/dev/null)'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at set button "*" launch' -F
complete -c qtx-k27ctl -n '__qtx_k27ctl_at profile' -a 'list activate name bind export import'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at profile activate; or __qtx_k27ctl_at profile name; or __qtx_k27ctl_at profile bind; or __qtx_k27ctl_at profile export; or __qtx_k27ctl_at profile import' -a '1 2 3 4 5'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at profile bind "*"; or __qtx_k27ctl_at profile export "*"; or __qtx_k27ctl_at profile import "*"' -F
complete -c qtx-k27ctl -n '__qtx_k27ctl_at values' -a 'functions'
complete -c qtx-k27ctl -n '__qtx_k27ctl_at flash; or __qtx_k27ctl_at check' -F
