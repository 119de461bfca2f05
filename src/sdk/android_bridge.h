// The Android Java bridge: a Java class reached by its fully qualified name, whose static methods
// the game calls by name. Off a phone there is no Java side; every call is reported as a "bridge"
// event with the method's name, so what the game asked of the plugin can be read.
#pragma once

#include <string>
#include <string_view>

namespace th {

class Engine;

class AndroidJavaClass {
public:
    AndroidJavaClass(Engine& engine, std::string className) : engine_(engine), className_(std::move(className)) {}
    const std::string& ClassName() const { return className_; }
    // Calls the static method `method` with no arguments.
    void CallStatic(std::string_view method);

private:
    Engine& engine_;
    std::string className_;
};

}  // namespace th
