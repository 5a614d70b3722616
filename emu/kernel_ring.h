/* The layout of the userspace backstore's shared area, taken from the kernel's own header
 * (linux/target_core_user.h) by a C translation unit: the header is written for C, and C++
 * rejects its inline helpers. Offsets in bytes; entry offsets from the start of an entry. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct vrx_kernel_ring_layout {
    /* the mailbox */
    size_t mb_version, mb_flags, mb_cmdr_off, mb_cmdr_size, mb_cmd_head, mb_cmd_tail, mb_size;
    uint16_t mailbox_version;
    uint16_t flag_cap_read_len;
    /* an entry's header */
    size_t hdr_len_op, hdr_cmd_id, hdr_kflags, hdr_uflags, hdr_size;
    uint32_t op_mask, op_pad, op_cmd, op_tmr;
    uint8_t uflag_unknown_op, uflag_read_len;
    /* a command entry's request */
    size_t req_iov_cnt, req_iov_bidi_cnt, req_iov_dif_cnt, req_cdb_off, req_iov;
    size_t iov_size, iov_base, iov_len;
    /* its response, laid over the request */
    size_t rsp_scsi_status, rsp_read_len, rsp_sense_buffer, sense_size;
    /* entries are this many bytes aligned */
    size_t op_align;
};

extern const struct vrx_kernel_ring_layout vrx_kernel_ring;

#ifdef __cplusplus
}
#endif
