/* A userspace backstore's shared area built in memory the way the kernel builds it, written
 * through the kernel header's own structures (in C, as the header is written), for the ring
 * handler's tests. The ring lies at RING_AT; the data area follows it. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fixture_vector {
    uint64_t offset, length; /* from the start of the area */
};

void fixture_init(uint8_t* area, uint32_t ring_at, uint32_t ring_size, int read_len_capable);
/* Appends a command entry at the head, the CDB inside the entry after its vectors, as the
 * kernel does; a PAD entry first when it would not fit before the ring's end. Returns the
 * entry's offset inside the ring. */
uint32_t fixture_push_command(uint8_t* area, uint16_t cmd_id, const uint8_t* cdb, size_t cdb_length,
                              const struct fixture_vector* vectors, uint32_t count);
/* A task-management entry naming one command. */
uint32_t fixture_push_tmr(uint8_t* area, uint16_t cmd_id);
uint32_t fixture_head(const uint8_t* area);
uint32_t fixture_tail(const uint8_t* area);
void fixture_set_tail(uint8_t* area, uint32_t tail);
void fixture_set_head(uint8_t* area, uint32_t head);
uint8_t fixture_status(const uint8_t* area, uint32_t entry);
uint8_t fixture_uflags(const uint8_t* area, uint32_t entry);
uint32_t fixture_read_len(const uint8_t* area, uint32_t entry);
const uint8_t* fixture_sense(const uint8_t* area, uint32_t entry);
uint16_t fixture_cmd_id(const uint8_t* area, uint32_t entry);
/* Overwrites an entry's length (for a broken ring) or its CDB offset. */
void fixture_set_length(uint8_t* area, uint32_t entry, uint32_t length);
void fixture_set_cdb_off(uint8_t* area, uint32_t entry, uint64_t cdb_off);

#ifdef __cplusplus
}
#endif
