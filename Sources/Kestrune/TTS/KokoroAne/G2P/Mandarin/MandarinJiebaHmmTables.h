#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrune {

// The log-probabilities of the Jieba word-segmentation HMM, indexed by the
// raw values of JiebaHmmState, as read from "jieba_hmm_start.bin" (4
// floats), "jieba_hmm_trans.bin" (4 × 4 floats, row by row) and
// "jieba_hmm_emit.bin" (records of a Unicode scalar and 4 floats), all
// little-endian.
class MandarinJiebaHmmTables {
public:
    using Row = std::array<double, 4>;
    // Keyed by the UTF-8 text of a one-scalar character.
    using Emissions = std::unordered_map<std::string, Row>;

    // The emission score, in every state, of a character without an entry.
    static constexpr double unknownCharLogProb = -3.14e38;

    static constexpr const char* startFileName = "jieba_hmm_start.bin";
    static constexpr const char* transFileName = "jieba_hmm_trans.bin";
    static constexpr const char* emitFileName = "jieba_hmm_emit.bin";

    // A file that does not hold its table.
    class LoadError : public std::runtime_error {
    public:
        enum class Case { truncated, wrongSize };

        // "Jieba HMM table <name> is truncated"
        static LoadError truncated(const std::string& name);
        // "Jieba HMM table <name> has size <actual> bytes, expected <expected>"
        static LoadError wrongSize(const std::string& name, std::int64_t expected,
                                   std::int64_t actual);
        ~LoadError() override;

        Case errorCase() const { return case_; }
        const std::string& name() const { return name_; }
        std::int64_t expected() const { return expected_; }
        std::int64_t actual() const { return actual_; }

    private:
        LoadError(Case errorCase, std::string name, std::int64_t expected, std::int64_t actual,
                  const std::string& description);

        Case case_;
        std::string name_;
        std::int64_t expected_;
        std::int64_t actual_;
    };

    // The three file contents.
    struct Encoded {
        std::vector<std::uint8_t> start;
        std::vector<std::uint8_t> trans;
        std::vector<std::uint8_t> emit;
    };

    MandarinJiebaHmmTables(Row start, std::array<Row, 4> trans, Emissions emit);

    // Reads the three file contents, in the order start, trans, emit.
    // Throws LoadError: wrongSize for a start file of other than 16 bytes or
    // a transition file of other than 64; truncated for an emission file
    // whose size is not a multiple of 20 or a record whose scalar is a
    // surrogate or beyond U+10FFFF. A later record for a scalar replaces an
    // earlier one.
    MandarinJiebaHmmTables(std::span<const std::uint8_t> startData,
                           std::span<const std::uint8_t> transData,
                           std::span<const std::uint8_t> emitData);

    // Reads the three files of the folder; a file that cannot be read throws
    // std::filesystem::filesystem_error.
    static MandarinJiebaHmmTables load(const std::filesystem::path& directory);

    // The three file contents, emission records in ascending scalar order
    // (a key of several scalars is written with its first one).
    Encoded encoded() const;

    const Row& start() const { return start_; }
    // trans()[from][to].
    const std::array<Row, 4>& trans() const { return trans_; }
    const Emissions& emit() const { return emit_; }

private:
    Row start_;
    std::array<Row, 4> trans_;
    Emissions emit_;
};

} // namespace kestrune
