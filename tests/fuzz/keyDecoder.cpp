// Fuzz target: the terminal's input decoder. Input: one byte giving the time
// between input bytes (in steps of 500 microseconds, so that some gaps pass the
// lone-Esc timeout and most do not), then the bytes the terminal sends.
#include <climits>

#include "platform/term/keyDecoder.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

void drain(term::KeyDecoder& decoder) {
    term::Input in;
    while (decoder.next(in)) {
        if (in.type == term::Input::key && (in.scan > 127 || (in.scan == 0 && !in.ctrlC)))
            fuzz::finding("a key without a scan code");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int64_t step = int64_t{data[0]} * 500;
    term::KeyDecoder decoder;
    int64_t now = 1'000'000;
    for (size_t i = 1; i < size; ++i) {
        decoder.feed(data[i], now);
        now += step;
        decoder.poll(now);
        if (decoder.deadline() != INT64_MAX &&
            decoder.deadline() < now - term::KeyDecoder::escTimeoutUs)
            fuzz::finding("a deadline long past");
        if (i % 7 == 0) drain(decoder);
    }
    // The longer of the two timeouts: a lone Esc's, a paste whose end never came.
    decoder.poll(now + term::KeyDecoder::pasteTimeoutUs);
    if (decoder.deadline() != INT64_MAX) fuzz::finding("still waiting after the timeouts");
    drain(decoder);
    return 0;
}
