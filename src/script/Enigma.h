#pragma once
// Scrambling of script files. A scrambled file is the plain file with every
// byte XORed with one byte of each of three 256-byte tables; the three table
// positions start at the length of the file's name (without folder and
// extension) and step like an odometer after each byte: the third position
// grows, carries into the second at the end of its table, and the second into
// the first. XOR makes the two directions the same operation; the shell only
// descrambles, the packer (tools/pack) scrambles with the same tables
// (EnigmaTables.cpp, the one place they live).
// Main thread only (the singleton keeps its positions between calls).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Marlo {

class Enigma {
 public:
  static const std::array<std::uint8_t, 256> STATIC_GEAR1, STATIC_GEAR2, STATIC_GEAR3;
  static const std::array<std::uint8_t, 256> Mono_GEAR1, Mono_GEAR2, Mono_GEAR3;

  static Enigma& Instance();

  // true selects the second set of tables, false the first (the default).
  void ChangeGEAR(bool useMono);

  // Sets all three positions. An index of 256 or more (a file name that long)
  // is refused with the engine error line "Index is out of range. Index=<n>"
  // and the positions stay as they were; false then.
  bool SetDecodeIndex(int index);
  bool SetEncodeIndex(int index);
  // Transforms `bytes` in place from the current positions, advancing them.
  void decode(std::string& bytes);
  void encode(std::string& bytes);

  // The starting position for a file: the length of its name without folder
  // and extension ("Game/Logic/Foo.lua" -> 3). Folders may be split by "/" or "\".
  static int StartIndexFor(std::string_view path);
  // Descrambles (or scrambles: the same) a whole file's bytes from the
  // positions its path gives. False, bytes untouched, when the name is too long.
  bool DecodeFile(std::string_view path, std::string& bytes);
  bool EncodeFile(std::string_view path, std::string& bytes);

 private:
  struct Positions {
    int p1 = 0, p2 = 0, p3 = 0;
  };
  bool SetIndex(Positions& positions, int index);
  void Transform(Positions& positions, std::string& bytes) const;

  const std::array<std::uint8_t, 256>* gear1_ = &STATIC_GEAR1;
  const std::array<std::uint8_t, 256>* gear2_ = &STATIC_GEAR2;
  const std::array<std::uint8_t, 256>* gear3_ = &STATIC_GEAR3;
  Positions decode_;
  Positions encode_;
};

}  // namespace Marlo
