#pragma once

#include <array>
#include <limits>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/Ref.h"

namespace engine {

// One entry of a class's field table: the name data files and state dumps use, where the
// value lives, and for numbers the range a data file may give it.
template <class C, class T>
struct Field {
    using Class = C;
    using Type = T;

    std::string_view name;
    T C::*member;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
};

template <class C, class T>
constexpr Field<C, T> MakeField(std::string_view name, T C::*member) {
    return Field<C, T>{name, member};
}

template <class C, class T>
constexpr Field<C, T> MakeField(std::string_view name, T C::*member, double min, double max) {
    return Field<C, T>{name, member, min, max};
}

// A class that lists its fields once, in a static function returning a tuple of Fields:
//
//   static constexpr auto Fields() {
//       return std::tuple{engine::MakeField("follow", &VirtualCamera::follow),
//                         engine::MakeField("priority", &VirtualCamera::priority, -1000, 1000)};
//   }
//
// Instantiate's reference redirection, the data binding and the state dump all read that one
// table, so a field cannot be known to one of them and forgotten by another.
template <class C>
concept Described = requires {
    std::remove_cvref_t<C>::Fields();
};

// Calls fn(field, value) for every entry of the table, in table order.
template <Described C, class Fn>
void ForEachField(C& object, Fn&& fn) {
    std::apply([&](const auto&... field) { (fn(field, object.*(field.member)), ...); },
               std::remove_cvref_t<C>::Fields());
}

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

namespace detail {

// Redirects every Ref reachable from a field: directly, in a vector or array, or inside a
// described struct (a record that holds references of its own).
struct RefFieldWalker {
    RefVisitor& visitor;

    template <class T>
    void Visit(Ref<T>& ref) {
        visitor(ref);
    }
    template <class T>
    void Visit(std::vector<T>& items) {
        for (auto& item : items) {
            Visit(item);
        }
    }
    template <class T, size_t N>
    void Visit(std::array<T, N>& items) {
        for (auto& item : items) {
            Visit(item);
        }
    }
    template <Described T>
    void Visit(T& record) {
        ForEachField(record, *this);
    }
    template <class T>
    void Visit(T&) {}

    template <class F, class T>
    void operator()(const F&, T& value) {
        Visit(value);
    }
};

}  // namespace detail

template <Described C>
void VisitFieldRefs(C& object, RefVisitor& visitor) {
    ForEachField(object, detail::RefFieldWalker{visitor});
}

}  // namespace engine
