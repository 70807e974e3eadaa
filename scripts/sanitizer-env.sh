# Sourced by the scripts that run sanitizer builds: the options they run under, the leak
# suppressions for libraries' process-lifetime memory (scripts/lsan.supp), and the Mesa driver
# loaded up front.
#
# EGL unloads the Mesa driver when the display is terminated, and memory that only the driver's
# own globals still point to then looks leaked, with no name to suppress it by.  Loading the
# driver up front keeps it mapped, so those blocks stay reachable and nothing needs hiding.
tg_sanitizer_env() { # <project root>
    export ALSOFT_DRIVERS=null
    export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$1/scripts/lsan.supp:print_suppressions=0
    local dri
    dri=$(ls /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
    if [[ -n $dri ]]; then
        export LD_PRELOAD=$dri${LD_PRELOAD:+:$LD_PRELOAD}
        export ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0
    fi
}
