/*
 * Checks how FrameReader cuts a byte stream into length-prefixed frames and how ReceiveQueue hands
 * out runs of such frames as single messages. Test sources feed the reader in chosen piece sizes,
 * so a length field or content can be split at awkward places, and the frames are compared with
 * the ones the stream was built from. Further cases cover refused lengths, a stream that ends
 * inside a frame, and the sizes the reader asks for after a large frame. The queue tests cover
 * order, counting and the return of a used chunk.
 */
#include "net/tcp/FrameReader.h"
#include "net/tcp/Transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "loopback_peer.h"

namespace Marlo::TCP {
namespace {

// Hands out a byte string in pieces of the given sizes (cycled).
class PieceSource : public ByteSource {
 public:
  PieceSource(Bytes data, std::vector<std::size_t> pieces) : data_(std::move(data)), pieces_(std::move(pieces)) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    // With {3, 5000, 2, 70000} the fifth call offers 3 bytes again. The list must not be empty,
    // and a piece of 0 would look like the end of the stream.
    const std::size_t piece = pieces_[calls_++ % pieces_.size()];
    // Once the data is used up the last term is 0, so each later call returns 0, which the reader
    // takes as the end.
    const std::size_t count = std::min({size, piece, data_.size() - offset_});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset_), count, buffer);
    offset_ += count;
    return count;
  }

 private:
  Bytes data_;
  std::vector<std::size_t> pieces_;
  std::size_t offset_ = 0;
  std::size_t calls_ = 0;
};

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  // The cast wraps at 256: seed 1 gives 1, 8, 15 and so on. Different seeds make neighbouring
  // frames differ, so shifted or swapped content is noticed.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
  return out;
}

// Collects frames until Next gives another status, which is left in last for the caller. The
// content is moved out each round, so Next has to cope with a moved-from buffer. The limit is
// 65536 bytes per frame.
std::vector<Bytes> ReadAll(ByteSource& source, std::size_t chunk, std::size_t direct, FrameStatus& last) {
  FrameReader reader(source, 65536, chunk, direct);
  std::vector<Bytes> frames;
  Bytes content;
  while ((last = reader.Next(content)) == FrameStatus::Frame) frames.push_back(std::move(content));
  return frames;
}

TEST(FrameReaderTest, SplitsFramesWhateverPiecesTheStreamArrivesIn) {
  // Includes an empty frame and one of exactly 65536 bytes, the largest ReadAll's limit lets
  // through.
  const std::vector<std::size_t> sizes{0, 1, 10, 64, 3000, 16383, 16384, 40000, 65536, 7};
  std::vector<Bytes> expected;
  Bytes stream;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    expected.push_back(Pattern(sizes[i], static_cast<std::uint8_t>(i)));
    // The field holds the size of the content alone, without its own four bytes.
    const Bytes field = tcp_test::LengthField(static_cast<std::int32_t>(sizes[i]));
    stream.insert(stream.end(), field.begin(), field.end());
    stream.insert(stream.end(), expected.back().begin(), expected.back().end());
  }
  struct Shape {
    std::vector<std::size_t> pieces;
    std::size_t chunk;
    std::size_t direct;
  };
  // The shapes go from everything in one read to one byte at a time, which splits each length
  // field over four reads. The last ones use chunks of 16 and 8 bytes, far smaller than most of
  // the frames.
  const Shape shapes[] = {
      {{1 << 30}, FrameReader::kChunkSize, FrameReader::kDirectReadThreshold},
      {{1}, FrameReader::kChunkSize, FrameReader::kDirectReadThreshold},
      {{3, 5000, 2, 70000}, FrameReader::kChunkSize, FrameReader::kDirectReadThreshold},
      {{4096}, 4096, 1024},
      {{13, 1}, 16, 16},
      {{100000}, 8, 8},
  };
  for (const Shape& shape : shapes) {
    PieceSource source(stream, shape.pieces);
    FrameStatus last{};
    const std::vector<Bytes> frames = ReadAll(source, shape.chunk, shape.direct, last);
    EXPECT_EQ(last, FrameStatus::End);
    ASSERT_EQ(frames.size(), expected.size()) << "chunk " << shape.chunk;
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], expected[i]) << "frame " << i;
  }
}

TEST(FrameReaderTest, RefusesLengthsAboveTheLimitAndNegativeOnes) {
  struct Case {
    std::int32_t length;
    FrameStatus status;
  };
  // 65537 is one above the limit. Negative values must get their own status rather than be taken
  // for huge unsigned lengths.
  for (const Case c : {Case{65537, FrameStatus::TooBig}, Case{0x7FFFFFFF, FrameStatus::TooBig},
                       Case{-1, FrameStatus::NegativeLength}, Case{-65536, FrameStatus::NegativeLength}}) {
    Bytes stream = tcp_test::LengthField(c.length);
    // Bytes after the field make sure the status comes from the length itself and not from a
    // stream that ran dry.
    stream.resize(stream.size() + 100, 0);
    PieceSource source(stream, {1 << 20});
    FrameReader reader(source, 65536);
    Bytes content;
    EXPECT_EQ(reader.Next(content), c.status) << c.length;
    // The refused length stays readable, so a caller can report it.
    EXPECT_EQ(reader.lastLength(), c.length);
    EXPECT_TRUE(content.empty());
  }
}

TEST(FrameReaderTest, StreamEndingInsideAFrameGivesEnd) {
  for (std::size_t size : {std::size_t{100}, std::size_t{50000}}) {
    Bytes stream = tcp_test::LengthField(static_cast<std::int32_t>(size));
    const Bytes part = Pattern(size / 2, 1);
    stream.insert(stream.end(), part.begin(), part.end());
    // A cut of 2 ends inside the four-byte length field; the full stream ends halfway through the
    // content, for size 100 after 4 + 50 bytes. Neither may hand out partial content.
    for (std::size_t cut : {std::size_t{2}, stream.size()}) {
      PieceSource source(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)), {977});
      FrameReader reader(source, 65536);
      Bytes content;
      EXPECT_EQ(reader.Next(content), FrameStatus::End);
      EXPECT_TRUE(content.empty());
    }
  }
}

// After a large frame the reader asks for the next length field alone, so a
// following large frame is read straight into its own storage rather than
// into the chunk first; small frames after it and a stream that ends in the
// middle of that length field are handled as anywhere else.
TEST(FrameReaderTest, AfterALargeFrameOnlyTheNextLengthFieldIsRead) {
  // Notes the size of every read and how many frames had come out before it.
  class RecordingSource : public ByteSource {
   public:
    explicit RecordingSource(Bytes data) : source_(std::move(data), {1 << 20}) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
      // Noted before the read, so each entry pairs the requested size with the number of frames
      // finished by then.
      asked.push_back({size, delivered});
      return source_.Read(buffer, size);
    }
    std::vector<std::pair<std::size_t, std::size_t>> asked;
    std::size_t delivered = 0;

   private:
    PieceSource source_;
  };
  const std::vector<std::size_t> sizes{40000, 65536, 10, 64, 20000};
  std::vector<Bytes> expected;
  Bytes stream;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    expected.push_back(Pattern(sizes[i], static_cast<std::uint8_t>(i)));
    const Bytes field = tcp_test::LengthField(static_cast<std::int32_t>(sizes[i]));
    stream.insert(stream.end(), field.begin(), field.end());
    stream.insert(stream.end(), expected.back().begin(), expected.back().end());
  }
  stream.insert(stream.end(), {0x10, 0x27});  // half a length field, then the end
  RecordingSource source(stream);
  // With a chunk of 1024 and a direct threshold of 512, the frames of 40000, 65536 and 20000 bytes
  // count as large, those of 10 and 64 as small.
  FrameReader reader(source, 65536, 1024, 512);
  std::vector<Bytes> frames;
  Bytes content;
  FrameStatus last;
  while ((last = reader.Next(content)) == FrameStatus::Frame) {
    frames.push_back(std::move(content));
    // Updated before the next call to Next, so the reads that call makes carry the new count.
    source.delivered = frames.size();
  }
  for (std::size_t large : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {  // frames 0, 1 and 4 are large
    // Finds the first read made once that many frames were out; 1 means the read right after frame
    // 0. It must ask for the 4 bytes of the length field and nothing beyond.
    const auto next = std::ranges::find(source.asked, large, &std::pair<std::size_t, std::size_t>::second);
    ASSERT_NE(next, source.asked.end()) << "after frame " << large - 1;
    EXPECT_EQ(next->first, 4u) << "after frame " << large - 1;
  }
  EXPECT_EQ(last, FrameStatus::End);
  EXPECT_EQ(frames, expected);
}

}  // namespace
}  // namespace Marlo::TCP

namespace Marlo::TCP {
namespace {

TEST(ReceiveQueueTest, RunsAreSplitInOrderBetweenSingleEventsAndTheirChunksComeBack) {
  ReceiveQueue queue;
  queue.Enqueue(Message{0, EventType::Connected, {}});
  Bytes stream;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    // Frame i carries i payload bytes of value i, so length and content both show which frame a
    // message came from.
    const Bytes frame = tcp_test::MakeFrame(i, i, 0, 0, Bytes(i, i));
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  FrameRun run;
  run.buffer = Bytes(5, 0xEE);  // a run need not start at the chunk's beginning
  run.begin = run.buffer.size();
  run.buffer.insert(run.buffer.end(), stream.begin(), stream.end());
  run.end = run.buffer.size();
  run.frames = 3;
  queue.EnqueueRun(std::move(run));
  queue.Enqueue(Message{0, EventType::Disconnected, {}});
  // Each frame of the run counts on its own: 1 + 3 + 1.
  EXPECT_EQ(queue.Count(), 5);

  Bytes spare;
  // No chunk is spare yet, because the run still needs its buffer.
  EXPECT_FALSE(queue.TakeSpareChunk(spare));
  std::vector<EventType> types;
  std::vector<Bytes> data;
  Message message;
  while (queue.TryDequeue(message)) {
    types.push_back(message.eventType);
    data.push_back(message.data);
  }
  EXPECT_EQ(types, (std::vector<EventType>{EventType::Connected, EventType::Data, EventType::Data, EventType::Data,
                                           EventType::Disconnected}));
  // Index 0 is the Connected event, so data[i] belongs to frame i. Each message is 10 header bytes
  // plus the payload: 12 bytes for frame 2, ending in 2, 2.
  for (std::uint8_t i = 1; i <= 3; ++i) {
    ASSERT_EQ(data[i].size(), 10u + i);
    EXPECT_EQ(data[i][0], i);  // command id
    EXPECT_EQ(Bytes(data[i].begin() + 10, data[i].end()), Bytes(i, i));
  }
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_TRUE(queue.TakeSpareChunk(spare));
  // The buffer comes back at full size, with the 5 filler bytes before the run included.
  EXPECT_EQ(spare.size(), 5 + stream.size());
}

}  // namespace
}  // namespace Marlo::TCP
