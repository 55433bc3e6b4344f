#pragma once

// The deleter of an owning handle to a C library's object, which frees the object with the
// library's own function: std::unique_ptr<pcre2_code, FreedBy<pcre2_code_free>>.

namespace varnel {

template <auto Free>
struct FreedBy {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};

}  // namespace varnel
