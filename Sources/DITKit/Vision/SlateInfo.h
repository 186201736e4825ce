#pragma once

#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// What a clapperboard said.
struct SlateInfo {
    std::optional<std::string> production;
    std::optional<std::string> roll;
    std::optional<std::string> scene;
    std::optional<std::string> take;
    std::optional<std::string> director;
    std::optional<std::string> camera;
    std::optional<std::string> date;
    std::optional<std::string> fps;
    /// The recognised text lines the fields were read from.
    std::vector<std::string> rawLines;

    /// How many of the eight fields are present (a present empty text counts).
    int fieldCount() const noexcept {
        int count = 0;
        for (const auto* field :
             {&production, &roll, &scene, &take, &director, &camera, &date, &fps}) {
            count += field->has_value() ? 1 : 0;
        }
        return count;
    }
    bool isEmpty() const noexcept { return fieldCount() == 0; }

    /// "Sc 12A · Tk 3 · Roll A001 · Dir Name" of the parts present; empty when none is.
    std::string summary() const {
        std::string text;
        const std::pair<const char*, const std::optional<std::string>*> parts[]{
            {"Sc ", &scene}, {"Tk ", &take}, {"Roll ", &roll}, {"Dir ", &director}};
        for (const auto& [label, value] : parts) {
            if (*value) {
                text += (text.empty() ? "" : " \u00B7 ") + std::string(label) + **value;
            }
        }
        return text;
    }

    friend bool operator==(const SlateInfo&, const SlateInfo&) = default;
};

} // namespace DITKit
