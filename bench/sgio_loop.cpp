// The yardstick for discctl on the real stack: one command sent again and again through SG_IO,
// with nothing around the ioctl. Prints the time per command (microseconds: mean, median, 90th
// percentile, fastest) as one line of JSON.
//
//   sgio_loop /dev/sgN [COUNT] [feature-state|identity|test-unit-ready]
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sgio_loop /dev/sgN [COUNT] [feature-state|identity|test-unit-ready]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number; a count of 0 or less sends nothing, and the
    // result line then shows zeros.
    const int count = argc > 2 ? std::atoi(argv[2]) : 200;
    const std::string which = argc > 3 ? argv[3] : "feature-state";
    unsigned char cdb[12] = {};
    unsigned length = 0;
    if (which == "feature-state") {
        // Bytes 6 to 8 hold the transfer length, high byte first: 00 01 00 is 256, which must
        // agree with length below.
        const unsigned char c[] = {0x3C, 0x01, 0xF4, 0, 0, 0, 0, 0x01, 0x00, 0, 0, 0};
        std::memcpy(cdb, c, sizeof c);
        length = 256;
    } else if (which == "identity") {
        const unsigned char c[] = {0x3C, 0x02, 0xF1, 0, 0, 0, 0, 0, 48, 0, 0, 0};
        std::memcpy(cdb, c, sizeof c);
        length = 48;
    } else if (which != "test-unit-ready") {
        // test-unit-ready needs no branch of its own: its CDB is all zeros and it moves no data.
        std::fprintf(stderr, "sgio_loop: unknown command %s\n", which.c_str());
        return 2;
    }
    const int fd = ::open(argv[1], O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> data(length ? length : 1);
    unsigned char sense[32];
    std::vector<double> micros;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        // A fresh zeroed header for each pass, because the driver writes its results into it.
        sg_io_hdr h{};
        h.interface_id = 'S';
        h.cmd_len = 12;
        h.cmdp = cdb;
        h.dxfer_direction = length ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
        h.dxfer_len = length;
        h.dxferp = length ? data.data() : nullptr;
        h.mx_sb_len = sizeof sense;
        h.sbp = sense;
        // In milliseconds, so 20 seconds.
        h.timeout = 20000;
        const auto start = std::chrono::steady_clock::now();
        const int rc = ::ioctl(fd, SG_IO, &h);
        const auto end = std::chrono::steady_clock::now();
        // The ioctl can succeed although the command failed, so the SCSI and host status are
        // checked too. Failed commands still count in the timings.
        if (rc < 0 || h.status != 0 || h.host_status != 0) ++failed;
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    ::close(fd);
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (double m : micros) sum += m;
    const std::size_t n = micros.size();
    // Percentiles are picked by index from the sorted times: with 200 of them, the median is entry
    // 100 and the 90th percentile entry 180. Without times, zeros are printed instead of indexing
    // an empty vector.
    std::printf("{\"command\":\"%s\",\"count\":%zu,\"failed\":%d,\"meanUs\":%.1f,\"medianUs\":%.1f,\"p90Us\":%.1f,\"minUs\":%.1f}\n",
                which.c_str(), n, failed, n ? sum / n : 0.0, n ? micros[n / 2] : 0.0, n ? micros[n * 9 / 10] : 0.0,
                n ? micros.front() : 0.0);
    return failed ? 1 : 0;
}
