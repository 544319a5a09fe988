#include "comfort/calibration.h"

#include <algorithm>
#include <cmath>

#include "audio/play_offsets.h"

namespace Kesto::Orvane {
namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

CalibrationResult SuggestOffset(std::span<const double> errorsMs) {
    CalibrationResult result;
    std::vector<double> near;
    near.reserve(errorsMs.size());
    for (const double error : errorsMs)
        if (std::isfinite(error) && std::fabs(error) <= CalibrationRule::MAX_ERROR_MS) near.push_back(error);
    result.ignored = static_cast<int>(errorsMs.size() - near.size());
    if (near.empty()) return result;

    const double median = Median(near);
    std::vector<double> deviations;
    deviations.reserve(near.size());
    for (const double error : near) deviations.push_back(std::fabs(error - median));
    const double mad = std::max(Median(deviations), CalibrationRule::MIN_MAD_MS);

    double sum = 0.0;
    for (const double error : near) {
        if (std::fabs(error - median) > CalibrationRule::MAD_LIMIT * mad) {
            ++result.ignored;
            continue;
        }
        sum += error;
        ++result.kept;
    }
    if (result.kept < CalibrationRule::MIN_KEPT) return result;
    result.valid = true;
    result.meanErrorMs = sum / result.kept;
    result.suggestedMs = Utils::PlayOffsets::Clamp(static_cast<std::int32_t>(std::lround(-result.meanErrorMs)));
    return result;
}

double ClickTrack::ErrorMs(double tapTime) const {
    if (!(step > 0.0)) return 1000.0 * (tapTime - first);
    const double index = std::max(0.0, std::round((tapTime - first) / step));
    return 1000.0 * (tapTime - (first + step * index));
}

}  // namespace Kesto::Orvane
