// Start-up to the first rendered frame: the real app on a headless host, from nothing on disk
// (a new install, which creates the encrypted store) and from an existing install.

#include "Globals.h"
#include "Main.h"
#include "platform/hosts/Host.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path freshDir()
{
    const fs::path dir = fs::temp_directory_path() / "velmora-startup-bench";
    fs::remove_all(dir);
    return dir;
}

void startToFirstFrame(const fs::path& dataDir)
{
    platform::HostOptions options;
    options.dataDir = dataDir.string();
    {
        platform::HeadlessHost host(options);
        host.start(&Main::start);
        host.frame();
        benchmark::DoNotOptimize(host.render());
    }
    Globals::reset();
}

void NewInstall(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = freshDir();
        state.ResumeTiming();
        startToFirstFrame(dir);
    }
}

void ExistingInstall(benchmark::State& state)
{
    const fs::path dir = freshDir();
    startToFirstFrame(dir);
    for (auto _ : state) startToFirstFrame(dir);
}

}  // namespace

BENCHMARK(NewInstall)->Unit(benchmark::kMillisecond);
BENCHMARK(ExistingInstall)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
