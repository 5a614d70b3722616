/*
 * Plays the kernel's side of a TCMU command ring in a plain byte buffer. The push functions write
 * an entry at the head and then advance it, while the handler under test answers entries and moves
 * the tail. The remaining functions let a test read the answers or bend the ring's fields. All
 * state lives in the caller's area, so fixture_init must come first.
 */
#include "ring_fixture.h"

#include <string.h>

#include <linux/target_core_user.h>

static struct tcmu_mailbox* mailbox(uint8_t* area) { return (struct tcmu_mailbox*)area; }
static const struct tcmu_mailbox* cmailbox(const uint8_t* area) { return (const struct tcmu_mailbox*)area; }
/* Ring offsets count from cmdr_off, not from the start of the area. */
static struct tcmu_cmd_entry* entry_at(uint8_t* area, uint32_t at) {
    return (struct tcmu_cmd_entry*)(area + mailbox(area)->cmdr_off + at);
}
static const struct tcmu_cmd_entry* centry_at(const uint8_t* area, uint32_t at) {
    return (const struct tcmu_cmd_entry*)(area + cmailbox(area)->cmdr_off + at);
}

void fixture_init(uint8_t* area, uint32_t ring_at, uint32_t ring_size, int read_len_capable) {
    struct tcmu_mailbox* mb = mailbox(area);
    /* Clears the mailbox alone: head and tail both become 0, an empty ring, and the rest of the
       area keeps its bytes. */
    memset(mb, 0, sizeof *mb);
    mb->version = TCMU_MAILBOX_VERSION;
    mb->flags = read_len_capable ? TCMU_MAILBOX_FLAG_CAP_READ_LEN | TCMU_MAILBOX_FLAG_CAP_OOOC : 0;
    mb->cmdr_off = ring_at;
    mb->cmdr_size = ring_size;
}

/* The header's helpers take the address of a packed member: build the word apart. */
static uint32_t len_op(enum tcmu_opcode op, uint32_t length) {
    uint32_t word = 0;
    tcmu_hdr_set_op(&word, op);
    tcmu_hdr_set_len(&word, length);
    return word;
}

/* Finds room for an entry in one piece. In a 512-byte ring with the head at 480, a length of 120
   does not fit, so a 32-byte PAD fills the end and the entry goes to 0. The tail is not consulted:
   the caller must leave enough answered space. */
static uint32_t make_room(uint8_t* area, uint32_t length) {
    struct tcmu_mailbox* mb = mailbox(area);
    if (mb->cmd_head + length > mb->cmdr_size) {
        uint32_t pad = mb->cmdr_size - mb->cmd_head;
        struct tcmu_cmd_entry* e = entry_at(area, mb->cmd_head);
        memset(e, 0xEE, pad);
        e->hdr.len_op = len_op(TCMU_OP_PAD, pad);
        mb->cmd_head = 0;
    }
    return mb->cmd_head;
}

/* Lengths are multiples of 8 because the operation code occupies the low three bits of the same
   word: 118 becomes 120. */
static uint32_t align8(size_t n) { return (uint32_t)((n + TCMU_OP_ALIGN_SIZE - 1) & ~(TCMU_OP_ALIGN_SIZE - 1)); }

uint32_t fixture_push_command(uint8_t* area, uint16_t cmd_id, const uint8_t* cdb, size_t cdb_length,
                              const struct fixture_vector* vectors, uint32_t count) {
    /* Request and answer share a union, so sizeof covers the larger one and the CDB placed at base
       lies clear of the answer. */
    const size_t base = sizeof(struct tcmu_cmd_entry) + count * sizeof(struct iovec);
    const uint32_t length = align8(base + cdb_length);
    const uint32_t at = make_room(area, length);
    struct tcmu_cmd_entry* e = entry_at(area, at);
    memset(e, 0xEE, length); /* what was there before: never zero by luck */
    e->hdr.len_op = len_op(TCMU_OP_CMD, length);
    e->hdr.cmd_id = cmd_id;
    e->hdr.kflags = 0;
    e->hdr.uflags = 0;
    e->req.iov_cnt = count;
    e->req.iov_bidi_cnt = 0;
    e->req.iov_dif_cnt = 0;
    for (uint32_t i = 0; i < count; ++i) {
        /* The pointer field carries an offset into the area, not an address. */
        e->req.iov[i].iov_base = (void*)(uintptr_t)vectors[i].offset;
        e->req.iov[i].iov_len = vectors[i].length;
    }
    e->req.cdb_off = mailbox(area)->cmdr_off + at + base;
    memcpy(area + e->req.cdb_off, cdb, cdb_length);
    /* An entry ending exactly at the ring's end needs no PAD; the modulo takes the head to 0. */
    mailbox(area)->cmd_head = (at + length) % mailbox(area)->cmdr_size;
    return at;
}

uint32_t fixture_push_tmr(uint8_t* area, uint16_t cmd_id) {
    /* The id array adds nothing to sizeof, so room for the one id is added here. */
    const uint32_t length = align8(sizeof(struct tcmu_tmr_entry) + sizeof(uint16_t));
    const uint32_t at = make_room(area, length);
    struct tcmu_tmr_entry* e = (struct tcmu_tmr_entry*)entry_at(area, at);
    memset(e, 0, length);
    e->hdr.len_op = len_op(TCMU_OP_TMR, length);
    e->tmr_type = TCMU_TMR_ABORT_TASK;
    e->cmd_cnt = 1;
    e->cmd_ids[0] = cmd_id;
    mailbox(area)->cmd_head = (at + length) % mailbox(area)->cmdr_size;
    return at;
}

uint32_t fixture_head(const uint8_t* area) { return cmailbox(area)->cmd_head; }
uint32_t fixture_tail(const uint8_t* area) { return cmailbox(area)->cmd_tail; }
void fixture_set_tail(uint8_t* area, uint32_t tail) { mailbox(area)->cmd_tail = tail; }
void fixture_set_head(uint8_t* area, uint32_t head) { mailbox(area)->cmd_head = head; }
/* The answer overlays the request, so this means something only after the handler has completed
   the entry. */
uint8_t fixture_status(const uint8_t* area, uint32_t entry) { return centry_at(area, entry)->rsp.scsi_status; }
uint8_t fixture_uflags(const uint8_t* area, uint32_t entry) { return centry_at(area, entry)->hdr.uflags; }
uint32_t fixture_read_len(const uint8_t* area, uint32_t entry) { return centry_at(area, entry)->rsp.read_len; }
const uint8_t* fixture_sense(const uint8_t* area, uint32_t entry) {
    return (const uint8_t*)centry_at(area, entry)->rsp.sense_buffer;
}
uint16_t fixture_cmd_id(const uint8_t* area, uint32_t entry) { return centry_at(area, entry)->hdr.cmd_id; }
/* Keeps the operation code; the length must be a multiple of 8, or its low bits would alter that
   code. */
void fixture_set_length(uint8_t* area, uint32_t entry, uint32_t length) {
    struct tcmu_cmd_entry* e = entry_at(area, entry);
    e->hdr.len_op = len_op(tcmu_hdr_get_op(e->hdr.len_op), length);
}
void fixture_set_cdb_off(uint8_t* area, uint32_t entry, uint64_t cdb_off) { entry_at(area, entry)->req.cdb_off = cdb_off; }
