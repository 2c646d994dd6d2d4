/*
 * XORs script bytes with entries of three tables. DecodeFile and EncodeFile take a start index
 * from the file name, set all three positions to it and run Transform over the bytes. Decoding and
 * encoding keep separate positions, so one does not disturb the other, but ChangeGEAR switches the
 * tables for both.
 */
#include "script/Enigma.h"

#include "engine/log/log.h"

namespace Marlo {

Enigma& Enigma::Instance() {
  static Enigma instance;
  return instance;
}

void Enigma::ChangeGEAR(bool useMono) {
  gear1_ = useMono ? &Mono_GEAR1 : &STATIC_GEAR1;
  gear2_ = useMono ? &Mono_GEAR2 : &STATIC_GEAR2;
  gear3_ = useMono ? &Mono_GEAR3 : &STATIC_GEAR3;
}

bool Enigma::SetIndex(Positions& positions, int index) {
  if (index < 0 || index >= 256) {
    kelvo::Log::Error("Index is out of range. Index=" + std::to_string(index));
    return false;
  }
  positions = {index, index, index};
  return true;
}

bool Enigma::SetDecodeIndex(int index) { return SetIndex(decode_, index); }
bool Enigma::SetEncodeIndex(int index) { return SetIndex(encode_, index); }

void Enigma::Transform(Positions& at, std::string& bytes) const {
  for (char& c : bytes) {
    c = static_cast<char>(static_cast<std::uint8_t>(c) ^ (*gear1_)[at.p1] ^ (*gear2_)[at.p2] ^ (*gear3_)[at.p3]);
    // The step follows the use: from 3, 3, 255 the next byte uses 3, 4, 0, and from 255, 255, 255
    // all three return to 0.
    if (++at.p3 == static_cast<int>(gear3_->size())) {
      at.p3 = 0;
      if (++at.p2 == static_cast<int>(gear2_->size())) {
        at.p2 = 0;
        if (++at.p1 == static_cast<int>(gear1_->size())) at.p1 = 0;
      }
    }
  }
}

void Enigma::decode(std::string& bytes) { Transform(decode_, bytes); }
void Enigma::encode(std::string& bytes) { Transform(encode_, bytes); }

int Enigma::StartIndexFor(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  // Just the last extension is cut: "Foo.lua.txt" counts as "Foo.lua" and gives 7.
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return static_cast<int>(name.size());
}

bool Enigma::DecodeFile(std::string_view path, std::string& bytes) {
  if (!SetDecodeIndex(StartIndexFor(path))) return false;
  decode(bytes);
  return true;
}

bool Enigma::EncodeFile(std::string_view path, std::string& bytes) {
  if (!SetEncodeIndex(StartIndexFor(path))) return false;
  encode(bytes);
  return true;
}

}  // namespace Marlo
