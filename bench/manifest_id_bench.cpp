// manifestID over the real-world corpus, against a bare expat parse of the same bytes.
#include "bench/bench_support.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"

#include <cstdio>

#include <expat.h>

namespace {

std::vector<platform::Bytes> corpusBytes()
{
    std::vector<platform::Bytes> all;
    for (const auto& file : bench::corpusFiles()) {
        const std::string text = bench::readFile(file);
        const auto* data = reinterpret_cast<const std::byte*>(text.data());
        all.emplace_back(data, data + text.size());
    }
    return all;
}

const std::vector<platform::Bytes>& corpus()
{
    static const auto bytes = corpusBytes();
    return bytes;
}

void BM_ManifestID(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& bytes : corpus()) {
            try {
                benchmark::DoNotOptimize(ZarpelSetup::manifestID(bytes));
            } catch (const SetupFailure&) {
            }
        }
    }
}

void BM_BareExpat(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& bytes : corpus()) {
            XML_Parser parser = XML_ParserCreate(nullptr);
            benchmark::DoNotOptimize(XML_Parse(parser, reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<int>(bytes.size()), XML_TRUE));
            XML_ParserFree(parser);
        }
    }
}

BENCHMARK(BM_ManifestID)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareExpat)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (corpus().empty()) {
        std::fprintf(stderr, "The manifest corpus was not found beside the project.\n");
        return 1;
    }
    const auto t = bench::runBenchmarks(argc, argv);
    bench::printRatio(t, "manifestID / bare expat over the corpus", "BM_ManifestID", "BM_BareExpat",
                      "<= 1.15");
    return 0;
}
