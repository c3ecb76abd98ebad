// Reading a 5,000-guest cluster resource list: the strict reply reader, which
// writes straight into the wire records, against a plain nlohmann DOM parse of
// the same bytes. Reports time per reply and the peak heap one read needs.
//
// Run: bench/proxmox-model.sh (builds the bench preset and runs this).

#include "core/proxmox/ProxmoxGuests.h"
#include "core/proxmox/ProxmoxJsonContext.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>

// ---- Heap accounting ----
//
// Every allocation of the process (Qt's containers use malloc, not operator
// new) goes through these, so the peak of live bytes during one read can be
// taken.

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void Count(void* pointer)
{
    if (pointer != nullptr) {
        const int64_t live =
            g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(pointer)), std::memory_order_relaxed) +
            static_cast<int64_t>(malloc_usable_size(pointer));
        int64_t peak = g_peak.load(std::memory_order_relaxed);
        while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
}

void Uncount(void* pointer)
{
    if (pointer != nullptr) {
        g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(pointer)), std::memory_order_relaxed);
    }
}

} // namespace

extern "C" {

void* malloc(size_t size)
{
    void* pointer = __libc_malloc(size);
    Count(pointer);
    return pointer;
}

void* calloc(size_t count, size_t size)
{
    void* pointer = __libc_calloc(count, size);
    Count(pointer);
    return pointer;
}

void* realloc(void* pointer, size_t size)
{
    Uncount(pointer);
    void* moved = __libc_realloc(pointer, size);
    Count(moved != nullptr ? moved : (size == 0 ? nullptr : pointer));
    return moved;
}

void free(void* pointer)
{
    Uncount(pointer);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size)
{
    void* pointer = __libc_memalign(alignment, size);
    Count(pointer);
    return pointer;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* pointer = memalign(alignment, size);
    if (pointer == nullptr) {
        return ENOMEM;
    }
    *out = pointer;
    return 0;
}

} // extern "C"

namespace {

// The extra heap that one call needs at its peak, its result included.
template<class Fn>
int64_t PeakHeapOf(Fn&& fn)
{
    const int64_t before = g_live.load();
    g_peak.store(before);
    fn();
    return g_peak.load() - before;
}

// A cluster resource list (GET cluster/resources) of a large cluster: 5,000
// guests spread over 20 nodes, and the nodes' own and storage entries, with
// the fields Proxmox VE sends for each.
QByteArray ClusterResources(int guests)
{
    std::string body = R"({"data":[)";
    const int nodes = 20;
    for (int n = 1; n <= nodes; ++n) {
        const std::string node = "pve" + std::to_string(n);
        body += R"({"id":"node/)" + node + R"(","type":"node","node":")" + node +
                R"(","status":"online","cpu":0.0423160173160173,"maxcpu":64,"mem":212884901888,"maxmem":540430035456,)"
                R"("disk":15861726720,"maxdisk":100861726720,"uptime":1234567,"level":"","cgroup-mode":2},)";
        body += R"({"id":"storage/)" + node + R"(/local-lvm","type":"storage","node":")" + node +
                R"(","storage":"local-lvm","status":"available","disk":53687091200,"maxdisk":374538764288,)"
                R"("content":"images,rootdir","plugintype":"lvmthin","shared":0},)";
    }
    for (int i = 0; i < guests; ++i) {
        const bool container = i % 3 == 2;
        const std::string vmid = std::to_string(100 + i);
        const std::string node = "pve" + std::to_string(1 + i % nodes);
        body += std::string(R"({"id":")") + (container ? "lxc/" : "qemu/") + vmid + R"(","type":")" +
                (container ? "lxc" : "qemu") + R"(","node":")" + node + R"(","vmid":)" + vmid + R"(,"name":"guest-)" +
                vmid + R"(","status":")" + (i % 5 == 0 ? "stopped" : "running") +
                R"(","cpu":0.0123456789012345,"maxcpu":4,"mem":1234567890,"maxmem":4294967296,"disk":0,)"
                R"("maxdisk":34359738368,"netin":123456789,"netout":98765432,"diskread":1234567890,)"
                R"("diskwrite":987654321,"uptime":864000,"template":0,"tags":"prod;web","hastate":"started"})";
        body += i + 1 < guests ? "," : "";
    }
    body += "]}";
    return QByteArray::fromStdString(body);
}

const QByteArray& Reply()
{
    static const QByteArray reply = ClusterResources(5000);
    return reply;
}

void ReportPerReply(benchmark::State& state, int64_t peakBytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Reply().size());
    state.counters["reply_KiB"] = static_cast<double>(Reply().size()) / 1024.0;
    state.counters["peak_heap_KiB"] = static_cast<double>(peakBytes) / 1024.0;
}

void ReadIntoRecords(benchmark::State& state)
{
    for (auto _ : state) {
        auto reply =
            Tollgard::Core::Proxmox::ProxmoxJsonContext::Read<Tollgard::Core::Proxmox::ProxmoxGuestsResponse>(Reply());
        benchmark::DoNotOptimize(reply);
    }
    ReportPerReply(
        state, PeakHeapOf([] {
            auto reply =
                Tollgard::Core::Proxmox::ProxmoxJsonContext::Read<Tollgard::Core::Proxmox::ProxmoxGuestsResponse>(
                    Reply());
            benchmark::DoNotOptimize(reply);
        }));
}

void ReadAndMapGuests(benchmark::State& state)
{
    using namespace Tollgard::Core::Proxmox;
    const auto readAndMap = [] {
        const auto reply = ProxmoxJsonContext::Read<ProxmoxGuestsResponse>(Reply());
        auto summary = BuildGuestSummary(MapGuestList(*reply), {});
        benchmark::DoNotOptimize(summary);
    };
    for (auto _ : state) {
        readAndMap();
    }
    ReportPerReply(state, PeakHeapOf(readAndMap));
}

void NlohmannDomParse(benchmark::State& state)
{
    const auto parse = [] {
        auto document = nlohmann::json::parse(Reply().begin(), Reply().end());
        benchmark::DoNotOptimize(document);
    };
    for (auto _ : state) {
        parse();
    }
    ReportPerReply(state, PeakHeapOf(parse));
}

} // namespace

BENCHMARK(ReadIntoRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndMapGuests)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannDomParse)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
