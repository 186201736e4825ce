#include "DITKit/Sync/OverlapIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DITKit {

OverlapIndex::OverlapIndex(const std::vector<Span>& spans) {
    for (std::size_t position = 0; position < spans.size(); ++position) {
        const auto& span = spans[position];
        // Infinite or NaN times cannot be ordered; the plain test judges them.
        if (std::isfinite(span.start) && std::isfinite(span.end)) {
            order_.push_back(position);
        } else {
            unordered_.push_back(position);
        }
    }
    std::stable_sort(order_.begin(), order_.end(), [&spans](std::size_t a, std::size_t b) {
        return spans[a].start < spans[b].start;
    });
    starts_.reserve(order_.size());
    for (const auto position : order_) {
        starts_.push_back(spans[position].start);
    }

    leaves_ = 1;
    while (leaves_ < order_.size()) {
        leaves_ *= 2;
    }
    maximumEnds_.assign(2 * leaves_, -std::numeric_limits<double>::infinity());
    for (std::size_t leaf = 0; leaf < order_.size(); ++leaf) {
        maximumEnds_[leaves_ + leaf] = spans[order_[leaf]].end;
    }
    for (std::size_t node = leaves_ - 1; node >= 1; --node) {
        maximumEnds_[node] = std::max(maximumEnds_[2 * node], maximumEnds_[2 * node + 1]);
    }
}

std::vector<std::size_t> OverlapIndex::candidates(double start, double end, double minimum) const {
    // end − s ≥ m falls as s grows: the spans that pass form a prefix.
    const auto passing = static_cast<std::size_t>(
        std::partition_point(starts_.begin(), starts_.end(),
                             [&](double spanStart) { return end - spanStart >= minimum; }) -
        starts_.begin());

    // Of that prefix, the spans with e − start ≥ m: a subtree whose largest
    // end fails the test holds no span that passes it.
    std::vector<std::size_t> found = unordered_;
    struct Node {
        std::size_t index, first, last; // leaves [first, last)
    };
    std::vector<Node> pending{{1, 0, leaves_}};
    while (!pending.empty()) {
        const Node node = pending.back();
        pending.pop_back();
        if (node.first >= passing || !(maximumEnds_[node.index] - start >= minimum)) {
            continue;
        }
        if (node.last - node.first == 1) {
            found.push_back(order_[node.first]);
            continue;
        }
        const std::size_t middle = (node.first + node.last) / 2;
        pending.push_back({2 * node.index + 1, middle, node.last});
        pending.push_back({2 * node.index, node.first, middle});
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace DITKit
