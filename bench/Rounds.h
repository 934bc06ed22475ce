// Shared pieces of the fetch benchmarks of the other servers: the sums a
// way reads (compared with the reference loop's), the clocks, the allocator
// settings and the rounds that run ways interleaved and report the median
// ratio of their client CPU time to the first way's.
#pragma once

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>

#include <benchmark/benchmark.h>

namespace bench {

inline int EnvInt(const char* Name, int Default) {
    const char* text = std::getenv(Name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : Default;
}

// What a loop read, summed so that nothing is optimised away and so that the
// ways can be compared with the reference loop.
struct TChecksum {
    int64_t Rows = 0;
    int64_t Ints = 0;       // id and the non-null nint
    int64_t Longs = 0;      // big
    double Amounts = 0;     // amount
    double Ratios = 0;      // ratio
    double Days = 0;        // day, days since 1899-12-30
    double Stamps = 0;      // stamp, days and fraction
    int64_t Bytes = 0;      // name, nname and note
    int64_t Nulls = 0;      // nint, nname and note
    int64_t CellBytes = 0;  // text of every present cell (reference only)
};

// The number at the start of Text (0 when there is none).
template <typename T>
T Number(const char* Text, size_t Length) {
    T value{};
    std::from_chars(Text, Text + Length, value);
    return value;
}

inline bool Near(double A, double B) { return std::fabs(A - B) <= 1e-9 * std::max(1.0, std::fabs(A)); }

// Which sums differ from the reference's; empty when all agree.
inline std::string Mismatch(const TChecksum& Raw, const TChecksum& Sum) {
    std::string out;
    const auto check = [&](bool Same, const char* Name) {
        if (!Same) out += std::string(out.empty() ? "" : ", ") + Name;
    };
    check(Raw.Rows == Sum.Rows, "rows");
    check(Raw.Ints == Sum.Ints, "integers");
    check(Raw.Longs == Sum.Longs, "big integers");
    check(Near(Raw.Amounts, Sum.Amounts), "decimals");
    check(Near(Raw.Ratios, Sum.Ratios), "doubles");
    check(Near(Raw.Days, Sum.Days), "dates");
    check(Near(Raw.Stamps, Sum.Stamps), "date-times");
    check(Raw.Bytes == Sum.Bytes, "text bytes");
    check(Raw.Nulls == Sum.Nulls, "nulls");
    return out;
}

// Days since 1899-12-30 of the civil date (proleptic Gregorian calendar).
inline long CivilDays(long Year, long Month, long Day) {
    Year -= Month <= 2;
    const long era = (Year >= 0 ? Year : Year - 399) / 400;
    const long yearOfEra = Year - era * 400;
    const long dayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + 25569;
}

inline long Digits(const char* Text, int Count) {
    long value = 0;
    for (int i = 0; i < Count; ++i) value = value * 10 + (Text[i] - '0');
    return value;
}

// "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss".
inline double RawDate(const char* Text) {
    return static_cast<double>(CivilDays(Digits(Text, 4), Digits(Text + 5, 2), Digits(Text + 8, 2)));
}

inline double RawDateTime(const char* Text) {
    const long seconds = Digits(Text + 11, 2) * 3600 + Digits(Text + 14, 2) * 60 + Digits(Text + 17, 2);
    return RawDate(Text) + static_cast<double>(seconds) / 86400.0;
}

struct TClock {
    double Cpu;
    double Wall;
};

inline TClock Now() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return {static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9, wall};
}

inline TClock Since(const TClock& Start) {
    const TClock now = Now();
    return {now.Cpu - Start.Cpu, now.Wall - Start.Wall};
}

inline double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Freed memory stays with the allocator and large blocks come from the heap,
// so that neither a way's frees nor its first touch of fresh pages decide
// its figure.
inline void ControlAllocator() {
    if (mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1 || mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 ||
        mallopt(M_TOP_PAD, 64 << 20) != 1)
        std::fprintf(stderr, "bench: the allocator refused a setting\n");
}

// Called by a way once it has read every row and still holds them.
using THeld = std::function<void()>;

struct TWay {
    TWay(const char* AName, std::function<TChecksum(const THeld&)> ARun)
        : Name(AName), Run(std::move(ARun)) {}
    const char* Name;
    std::function<TChecksum(const THeld&)> Run;
    std::vector<TClock> Times;
    std::vector<double> Ratios;
    double HeldBytes = 0;
};

// With the environment variable Variable set to a comma list of way names,
// only those ways stay beside the first (the reference), for profiling one
// of them.
inline void KeepNamedWays(std::vector<TWay>& Ways, const char* Variable) {
    const char* only = std::getenv(Variable);
    if (!only || !*only || Ways.empty()) return;
    const std::string list = std::string(",") + only + ",";
    const std::string reference = Ways.front().Name;
    std::erase_if(Ways, [&](const TWay& Way) {
        return Way.Name != reference && list.find(std::string(",") + Way.Name + ",") == std::string::npos;
    });
}

inline double Median(std::vector<double> Values) {
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// What is wrong with the sums of way Way (empty when they are right).
using TCheck = std::function<std::string(size_t Way, const TChecksum&)>;

// Runs every way in each of Rounds rounds after an untimed warm-up (in which
// the memory a way holds is measured), the order rotating; way 0 is the
// reference of the ratios. Throws when Check finds a way's sums wrong.
inline void RunRounds(std::vector<TWay>& Ways, int Rounds, const TCheck& Check) {
    for (int round = 0; round <= Rounds; ++round) {
        std::vector<TClock> times(Ways.size());
        for (size_t k = 0; k < Ways.size(); ++k) {
            const size_t w = (k + static_cast<size_t>(round)) % Ways.size();
            TWay& way = Ways[w];
            const double before = HeapInUse();
            double held = 0;
            const TClock start = Now();
            const TChecksum sum = way.Run([&] { held = HeapInUse() - before; });
            times[w] = Since(start);
            benchmark::DoNotOptimize(sum);
            const std::string wrong = Check(w, sum);
            if (!wrong.empty())
                throw std::runtime_error(std::string(way.Name) + " differs from " + Ways[0].Name + ": " + wrong);
            if (round == 0) way.HeldBytes = held;
        }
        if (round == 0) continue;
        for (size_t w = 0; w < Ways.size(); ++w) {
            Ways[w].Times.push_back(times[w]);
            Ways[w].Ratios.push_back(times[w].Cpu / std::max(times[0].Cpu, 1e-9));
        }
    }
}

// The rounds of the fetch ways: every way's sums must equal the reference's
// (the reference must read Rows rows with some nulls).
inline TChecksum RunRounds(std::vector<TWay>& Ways, int Rounds, int64_t Rows) {
    TChecksum reference;
    RunRounds(Ways, Rounds, [&](size_t Way, const TChecksum& Sum) {
        if (Way == 0 && reference.Rows == 0) {
            reference = Sum;
            return Sum.Rows == Rows && Sum.Nulls > 0 ? std::string() : std::string("rows or nulls");
        }
        return reference.Rows == 0 ? std::string() : Mismatch(reference, Sum);
    });
    return reference;
}

// The table of the ways' medians; Memory adds the bytes held per row.
inline void PrintWays(const char* Title, const std::vector<TWay>& Ways, int64_t Rows, int Rounds,
                      bool Memory = true) {
    std::printf("\n%s (%d rounds, median)\n", Title, Rounds);
    std::printf("%-10s %10s %10s %12s %14s", "way", "cpu ms", "wall ms", "rows/s cpu", "cpu / first");
    if (Memory) std::printf(" %12s", "held B/row");
    std::printf("\n");
    for (const TWay& way : Ways) {
        std::vector<double> cpu, wall;
        for (const TClock& t : way.Times) {
            cpu.push_back(t.Cpu);
            wall.push_back(t.Wall);
        }
        const double cpuMedian = Median(cpu);
        std::printf("%-10s %10.1f %10.1f %12.0f %14.2f", way.Name, cpuMedian * 1e3, Median(wall) * 1e3,
                    static_cast<double>(Rows) / std::max(cpuMedian, 1e-9), Median(way.Ratios));
        if (Memory) std::printf(" %12.0f", way.HeldBytes / static_cast<double>(Rows));
        std::printf("\n");
    }
}

// Runs Body as the program's one benchmark of one iteration (Body prints its
// tables as it runs); an exception from Body fails it, told on stderr with
// Program's name. Returns the program's exit status.
inline int RunMeasurement(int Argc, char** Argv, const char* Program, const std::function<void()>& Body) {
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv)) return 1;
    bool failed = false;
    benchmark::RegisterBenchmark("Fetch", [&](benchmark::State& State) {
        for (auto _ : State) {
            try {
                Body();
            } catch (const std::exception& e) {
                State.SkipWithError(e.what());
                std::fprintf(stderr, "%s: %s\n", Program, e.what());
                failed = true;
            }
        }
    })->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}

}  // namespace bench
