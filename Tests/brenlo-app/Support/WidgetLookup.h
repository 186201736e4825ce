#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace brenlo_app {

/// The descendant of `root` with the object name `name` and the type `T`,
/// as the tests reach a screen's parts. None is the test's failure (the
/// exception ends it), not a crash on a null pointer.
template <typename T>
T* child(const QObject& root, const char* name) {
    auto* found = root.findChild<T*>(QString::fromUtf8(name));
    if (found == nullptr) {
        throw std::logic_error("no " + std::string(name) + " below " +
                               root.objectName().toStdString());
    }
    return found;
}

} // namespace brenlo_app
