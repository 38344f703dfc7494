// The node interface of the JSON document model, and the shared handle that holds nodes.
//
// Nodes are reference objects: a tree, several trees and any number of callers may hold the
// same node, and it lives while any of them does. They are counted intrusively (the count
// sits in the node), so a node can hand out a handle to itself and a handle costs one pointer.
// Nodes are created with make_node<T>(...) and never copied.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/json_node_pool.h"

namespace Shell {

// The kind of a node; the values are part of the script interface.
enum class jsontype : std::int32_t {
  Value_Number = 0,
  Value_String = 1,
  Array = 2,
  Object = 3,
};

class IJsonNode;
class JsonNode_ValueNumber;
class JsonNode_ValueString;
class JsonNode_Array;
class JsonNode_Object;
struct ScanObj;

// Shared handle to a node (like std::shared_ptr, with the count inside the node).
template <class T>
class JsonPtr {
 public:
  using element_type = T;

  constexpr JsonPtr() noexcept = default;
  constexpr JsonPtr(std::nullptr_t) noexcept {}
  // Shares a node that is already alive (for example `this` inside a node).
  explicit JsonPtr(T* node) noexcept : p_(node) { acquire(); }
  JsonPtr(const JsonPtr& other) noexcept : p_(other.p_) { acquire(); }
  JsonPtr(JsonPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  requires std::convertible_to<U*, T*> JsonPtr(const JsonPtr<U>& other)
  noexcept : p_(other.get()) { acquire(); }
  template <class U>
  requires std::convertible_to<U*, T*> JsonPtr(JsonPtr<U>&& other)
  noexcept : p_(other.detach()) {}
  ~JsonPtr() { release(); }

  JsonPtr& operator=(const JsonPtr& other) noexcept {
    JsonPtr(other).swap(*this);
    return *this;
  }
  JsonPtr& operator=(JsonPtr&& other) noexcept {
    JsonPtr(std::move(other)).swap(*this);
    return *this;
  }
  JsonPtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  T* get() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  void reset() noexcept { JsonPtr().swap(*this); }
  void swap(JsonPtr& other) noexcept { std::swap(p_, other.p_); }

  // Gives up the reference without releasing it; the caller now owns one count.
  [[nodiscard]] T* detach() noexcept { return std::exchange(p_, nullptr); }
  // Takes over one count that the caller already owns.
  [[nodiscard]] static JsonPtr adopt(T* node) noexcept {
    JsonPtr p;
    p.p_ = node;
    return p;
  }

  template <class U>
  bool operator==(const JsonPtr<U>& other) const noexcept {
    return p_ == other.get();
  }
  bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }

 private:
  void acquire() const noexcept;
  void release() noexcept;

  T* p_ = nullptr;
};

using JsonNodePtr = JsonPtr<IJsonNode>;

template <class T>
concept JsonNumberArg = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

// The uniform interface of all four node kinds. An operation that a kind does not support
// throws NotImplementedError; the library never converts between kinds on its own.
class IJsonNode {
 public:
  IJsonNode(const IJsonNode&) = delete;
  IJsonNode& operator=(const IJsonNode&) = delete;

  jsontype type() const noexcept { return type_; }

  // Printers; all append to `sb`.
  virtual void ConvertToString(std::string& sb) const = 0;
  virtual void ConvertToStringPhp(std::string& sb) const = 0;
  virtual void ConvertToStringWithFormat(std::string& sb, int spacesub) const = 0;
  virtual void ConvertToStringPhpWithFormat(std::string& sb, int spacesub) const = 0;

  // Reads this node's value from the cursor, which sits on the node's first character.
  virtual void Scan(ScanObj& scan) = 0;

  // Path lookup ("a.b", "a[b]", "a[\"b\"]", "list[2].name"); null when a step is missing.
  virtual JsonNodePtr Get(std::string_view path) const;

  virtual const JsonNodePtr& GetArrayItem(int index) const;
  virtual const JsonNodePtr& GetDictItem(std::string_view key) const;

  virtual void AddArrayValue(JsonNodePtr node);
  void AddArrayValue(double value);
  void AddArrayValue(bool value);
  void AddArrayValue(std::string_view value);
  void AddArrayValue(const char* value);
  template <JsonNumberArg T>
  void AddArrayValue(T value) {
    AddArrayValue(static_cast<double>(value));
  }

  virtual void SetArrayValue(int index, JsonNodePtr node);
  void SetArrayValue(int index, double value);
  void SetArrayValue(int index, bool value);
  void SetArrayValue(int index, std::string_view value);
  void SetArrayValue(int index, const char* value);
  template <JsonNumberArg T>
  void SetArrayValue(int index, T value) {
    SetArrayValue(index, static_cast<double>(value));
  }

  virtual void SetDictValue(std::string_view key, JsonNodePtr node);
  void SetDictValue(std::string_view key, double value);
  void SetDictValue(std::string_view key, bool value);
  void SetDictValue(std::string_view key, std::string_view value);
  void SetDictValue(std::string_view key, const char* value);
  template <JsonNumberArg T>
  void SetDictValue(std::string_view key, T value) {
    SetDictValue(key, static_cast<double>(value));
  }

  virtual void SetValue(double value);
  virtual void SetValue(std::string_view value);
  virtual void SetValue(bool value);
  void SetValue(const char* value);
  template <JsonNumberArg T>
  void SetValue(T value) {
    SetValue(static_cast<double>(value));
  }

  virtual double AsDouble() const;
  virtual int AsInt() const;
  virtual bool AsBool() const;
  virtual bool IsNull() const;
  // An absent string value reads as the empty string.
  virtual const std::string& AsString() const;

  virtual JsonNode_Array& AsList();
  virtual JsonNode_Object& asDict();
  const JsonNode_Array& AsList() const { return const_cast<IJsonNode*>(this)->AsList(); }
  const JsonNode_Object& asDict() const { return const_cast<IJsonNode*>(this)->asDict(); }

  virtual bool HaveDictItem(std::string_view key) const;
  virtual int GetListCount() const;

  virtual std::string ToString() const = 0;

 protected:
  explicit IJsonNode(jsontype type) noexcept : type_(type) {}
  virtual ~IJsonNode() = default;

  static void* operator new(std::size_t size) { return detail::AllocateNode(size); }
  static void operator delete(void* block, std::size_t size) noexcept { detail::FreeNode(block, size); }

  // A handle to this node, for operations that answer with the node itself.
  JsonNodePtr self() const noexcept;

 private:
  template <class T>
  friend class JsonPtr;
  template <class T, class... Args>
  friend JsonPtr<T> make_node(Args&&... args);

  void add_ref() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void drop_ref() const noexcept {
    // A sole owner needs no atomic read-modify-write: nobody else can take a new reference.
    if (refs_.load(std::memory_order_acquire) == 1 || refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
    }
  }

  mutable std::atomic<std::uint32_t> refs_{0};
  const jsontype type_;
};

template <class T>
void JsonPtr<T>::acquire() const noexcept {
  if (p_) static_cast<const IJsonNode*>(p_)->add_ref();
}

template <class T>
void JsonPtr<T>::release() noexcept {
  if (p_) static_cast<const IJsonNode*>(std::exchange(p_, nullptr))->drop_ref();
}

// Creates a node; the only way to make one, since nodes live on the heap and are counted.
template <class T, class... Args>
[[gnu::always_inline]] inline JsonPtr<T> make_node(Args&&... args) {
  T* node = new T(std::forward<Args>(args)...);
  node->refs_.store(1, std::memory_order_relaxed);
  return JsonPtr<T>::adopt(node);
}

inline JsonNodePtr IJsonNode::self() const noexcept { return JsonNodePtr(const_cast<IJsonNode*>(this)); }

template <class T, class U>
JsonPtr<T> static_pointer_cast(const JsonPtr<U>& p) noexcept {
  return JsonPtr<T>(static_cast<T*>(p.get()));
}

template <class T, class U>
JsonPtr<T> dynamic_pointer_cast(const JsonPtr<U>& p) noexcept {
  return JsonPtr<T>(dynamic_cast<T*>(p.get()));
}

}  // namespace Shell
