#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace brenlo_app {

/// The rows of a page's long list (an offload's failed files, a card's
/// diagnosis, a day's sync groups) as display state: each row is made from
/// the engine's record when it is asked for, so 100,000 rows cost the record
/// that the view model keeps anyway, and only the rows drawn are ever made.
/// The rows share the record: a list handed out stays valid after the view
/// model has let go of it.
template <typename Row>
class ListRows {
public:
    ListRows() = default;

    /// The `count` rows of `record`, row `index` made by `make(*record, index)`.
    template <typename Record, typename Make>
    ListRows(std::shared_ptr<const Record> record, std::size_t count, Make make)
        : record_(record), count_(count),
          make_([record = record.get(), make = std::move(make)](std::size_t index) {
              return make(*record, index);
          }) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// Row `index` (below `size()`), made now.
    Row operator[](std::size_t index) const { return make_(index); }

    /// Made from the same record: the same rows. (A record gives one list of
    /// each kind, so a page that already shows them keeps them as they are.)
    friend bool operator==(const ListRows& left, const ListRows& right) {
        return left.record_ == right.record_ && left.count_ == right.count_;
    }

private:
    std::shared_ptr<const void> record_;
    std::size_t count_ = 0;
    std::function<Row(std::size_t)> make_;
};

} // namespace brenlo_app
