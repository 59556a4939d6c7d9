// manifestID over the real-world corpus, against a bare expat parse of the same bytes, the two
// timed alternately, pass by pass over the whole corpus.
#include "bench/bench_support.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"

#include <chrono>
#include <cstdio>

#include <expat.h>

namespace zarpel {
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

double timeManifestID()
{
    const auto start = std::chrono::steady_clock::now();
    for (const auto& bytes : corpus()) {
        try {
            benchmark::DoNotOptimize(ZarpelSetup::manifestID(bytes));
        } catch (const SetupFailure&) {
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double timeBareExpat()
{
    const auto start = std::chrono::steady_clock::now();
    for (const auto& bytes : corpus()) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        benchmark::DoNotOptimize(XML_Parse(parser, reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<int>(bytes.size()), XML_TRUE));
        XML_ParserFree(parser);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace
} // namespace zarpel

int main()
{
    using namespace zarpel;
    if (corpus().empty()) {
        return 1;
    }
    bench::pinToOneProcessor();
    for (int i = 0; i < 20; ++i) {
        timeManifestID();
        timeBareExpat();
    }
    bench::printFigure("manifestID / bare expat over the corpus",
                       bench::alternate(201, timeManifestID, timeBareExpat), "<= 1.05");
    return 0;
}
