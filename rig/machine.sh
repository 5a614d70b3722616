# Sourced by rig/run (host) and rig/guest (guest): what the guest machine runs on and loads.

# machine_accel: QEMU's accelerator and processor model, one argument a line. KVM where its
# device (RIG_KVM_DEVICE, default /dev/kvm) opens for reading and writing, as QEMU opens it;
# else TCG, one host thread per guest processor. RIG_QEMU_CPU overrides the processor model
# (default: the host's under KVM, max,-smap under TCG).
machine_accel() {
  local device=${RIG_KVM_DEVICE:-/dev/kvm}
  if [ -e "$device" ] && (exec 9<>"$device") 2>/dev/null; then
    printf '%s\n' -accel kvm -cpu "${RIG_QEMU_CPU:-host}"
  else
    printf '%s\n' -accel tcg,thread=multi -cpu "${RIG_QEMU_CPU:-max,-smap}"
  fi
}

# The kernel modules of the guest's storage stack: the SCSI target with its user-space backend
# and loopback fabric, and the sg and sr drivers.
machine_modules=(configfs uio target_core_mod target_core_user tcm_loop sg sr_mod)

# machine_load MODULE...: loads each module with what it needs, in order. The first that does
# not load is named on standard error ("the kernel module NAME did not load", then modprobe's
# own words), and the status is 1: a guest without it would fail every check in ways that
# hide why.
machine_load() {
  local module said
  for module in "$@"; do
    said=$(modprobe "$module" 2>&1) && continue
    echo "the kernel module $module did not load${said:+: $said}" >&2
    return 1
  done
}
