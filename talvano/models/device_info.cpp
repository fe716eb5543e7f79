/*
 * Builds the random id from the caller's generator, which advances with each character; equal
 * generator states give equal ids.
 */
#include "talvano/models/device_info.h"

namespace talvano {

QString getRandomString(std::mt19937& generator) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Both bounds are inclusive: 0 gives A and 61 gives 9, which keeps the terminating zero at
    // index 62 out.
    std::uniform_int_distribution<int> pick(0, 61);
    QString out;
    out.reserve(16);
    for (int i = 0; i < 16; ++i) {
        out.append(QLatin1Char(alphabet[pick(generator)]));
    }
    return out;
}

} // namespace talvano
