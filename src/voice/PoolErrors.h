#pragma once
// The errors the pooled containers raise: an index outside the used slots,
// an argument outside its range (naming the argument) and a missing
// argument (naming it).

#include <stdexcept>
#include <string>

class IndexOutOfRangeException : public std::out_of_range {
 public:
  explicit IndexOutOfRangeException(const std::string& what) : std::out_of_range(what) {}
};

class ArgumentOutOfRangeException : public std::out_of_range {
 public:
  explicit ArgumentOutOfRangeException(std::string paramName)
      : std::out_of_range("argument out of range: " + paramName), paramName_(std::move(paramName)) {}
  const std::string& ParamName() const { return paramName_; }

 private:
  std::string paramName_;
};

class ArgumentNullException : public std::invalid_argument {
 public:
  explicit ArgumentNullException(std::string paramName)
      : std::invalid_argument("argument is null: " + paramName), paramName_(std::move(paramName)) {}
  const std::string& ParamName() const { return paramName_; }

 private:
  std::string paramName_;
};

class InvalidOperationException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class NotImplementedException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
