// SPDX-License-Identifier: MIT
// The module as the PHP host sees it: the module record, its hooks and
// information table, the HalvokException class and the flag constants, and
// the script calls: halvok_fenci(), which checks its arguments and the
// dictionary path, runs the core over the text and returns the result, and
// halvok_cut() and halvok_find(), which return arrays and throw.
//
// Zend reports errors by longjmp, which skips C++ destructors. Every Zend call
// that can raise (warnings, the open_basedir check) is made before any C++
// object exists; the only one made while one lives is the final copy of the
// result. No C++ exception leaves the handler.
#ifdef HAVE_CONFIG_H
#include "config.h"
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// PHP's headers: php.h first, then the ones that need it.
#include "php.h"
#include "Zend/zend_exceptions.h"
#include "ext/spl/spl_exceptions.h"
#include "ext/standard/info.h"

#include "php_halvok5.h"

// The flags of halvok_cut and halvok_find, registered as HALVOK_* constants
// (the generated arginfo header refers to them).
#define HALVOK5_FLAG_SEARCH 1
#define HALVOK5_FLAG_GBK 2
#define HALVOK5_FLAG_OFFSETS 4
#define HALVOK5_FLAG_CHARS 8

#include "halvok5_arginfo.h"

#include "budget.h"
#include "cached_segmenter.h"
#include "cut_call.h"
#include "dict_cache.h"
#include "dictionary.h"
#include "segmenter.h"
#include "text_codec.h"

namespace {

// Shown on the phpinfo page as the module's home.
constexpr char kHomePage[] = "https://github.com/halvok5/halvok5";

// GBK "halvok" + "word segmentation": the table's title.
constexpr char kInfoTitle[] = "halvok\xB7\xD6\xB4\xCA";
// GBK "version".
constexpr char kInfoVersion[] = "\xB0\xE6\xB1\xBE";
// GBK "home page".
constexpr char kInfoHomePage[] = "\xD6\xF7\xD2\xB3";

// GBK "error notice: dictionary file not found!".
// The result for every dictionary path that cannot be used.
constexpr char kNoDictionary[] =
    "\xB4\xED\xCE\xF3\xCC\xE1\xCA\xBE\xA3\xBA\xC3\xBB\xD5\xD2\xB5\xBD\xB4\xCA\xBF\xE2\xCE\xC4\xBC"
    "\xFE"
    "!";

// The result when the arguments do not match (string, string [, bool]).
constexpr zend_long kBadArguments = -1;

// Raises, as E_WARNING, the message the host's own argument parser would throw
// for this mismatch (the values the quiet parse leaves behind). Raises nothing
// when an exception is already pending (for example from __toString).
void WarnBadArguments(int error_code, uint32_t arg_num, zend_expected_type expected, zval* arg,
                      uint32_t num_args, uint32_t min_args, uint32_t max_args) {
  if (EG(exception)) return;
  zend_string* func = get_active_function_or_method_name();
  if (num_args < min_args || num_args > max_args) {
    uint32_t limit = num_args < min_args ? min_args : max_args;
    const char* bound = min_args == max_args  ? "exactly"
                        : num_args < min_args ? "at least"
                                              : "at most";
    zend_error(E_WARNING, "%s() expects %s %u argument%s, %u given", ZSTR_VAL(func), bound, limit,
               limit == 1 ? "" : "s", num_args);
  } else if (error_code == ZPP_ERROR_WRONG_ARG && arg != nullptr) {
    static const char* const kExpected[] = {Z_EXPECTED_TYPES(Z_EXPECTED_TYPE_STR) nullptr};
    const char* name = get_active_function_arg_name(arg_num);
    zend_error(E_WARNING, "%s(): Argument #%u%s%s%s must be %s, %s given", ZSTR_VAL(func), arg_num,
               name ? " ($" : "", name ? name : "", name ? ")" : "", kExpected[expected],
               zend_zval_type_name(arg));
  }
  zend_string_release(func);
}

// The dictionary cache: halvok5.cache_size bytes (PHP_INI_SYSTEM, K/M/G
// shorthand; 0, the default, leaves it off). One cache for the process, made
// at module start-up and freed at shutdown; its memory is not request memory.
zend_long cache_size_setting = 0;
halvok5::DictCache* dict_cache = nullptr;

PHP_INI_MH(OnUpdateCacheSize) {
  (void)mh_arg1;
  (void)mh_arg2;
  (void)mh_arg3;
  (void)stage;
  zend_long size = zend_ini_parse_quantity_warn(new_value, entry->name);
  if (size < 0) return FAILURE;
  cache_size_setting = size;
  return SUCCESS;
}

PHP_INI_BEGIN()
PHP_INI_ENTRY("halvok5.cache_size", "0", PHP_INI_SYSTEM, OnUpdateCacheSize)
PHP_INI_END()

void StartCache() {
  if (cache_size_setting > 0)
    dict_cache = new (std::nothrow) halvok5::DictCache(static_cast<size_t>(cache_size_setting));
}

void StopCache() {
  delete dict_cache;
  dict_cache = nullptr;
}

// The cache's rows of the information table (none while it is off).
void PrintCacheInfo() {
  if (!dict_cache) return;
  halvok5::CacheStats st = dict_cache->Stats();
  auto row = [](const char* label, unsigned long long value) {
    char text[32];
    snprintf(text, sizeof text, "%llu", value);
    php_info_print_table_row(2, label, text);
  };
  row("cache size limit (bytes)", st.limit);
  row("cache bytes in use", st.bytes);
  row("cache entries", st.entries);
  row("cache hits", st.hits);
  row("cache misses", st.misses);
  row("cache revalidations", st.revalidations);
}

enum class Outcome { kDone, kNoDictionary, kMemoryLimit, kOutOfMemory, kFailed };

// The room memory_limit leaves the core's working memory: the limit less what
// the request uses now (unlimited with memory_limit=-1).
size_t WorkingMemoryRoom() {
  if (PG(memory_limit) <= 0) return halvok5::CallBudget::kUnlimited;
  size_t limit = static_cast<size_t>(PG(memory_limit));
  size_t used = zend_memory_usage(true);
  return used < limit ? limit - used : 0;
}

// Raises the error PHP raises when a script exhausts memory_limit. Leaves by
// longjmp: call with no C++ object alive.
[[noreturn]] void FailMemoryLimit(size_t requested) {
  zend_error_noreturn(E_ERROR,
                      "Allowed memory size of %zu bytes exhausted (tried to allocate %zu bytes)",
                      static_cast<size_t>(PG(memory_limit)), requested);
}

// Segments text against the dictionary at path into *result, with at most
// room bytes of working memory (*requested: the allocation that did not fit).
// kNoDictionary when path cannot be opened or is not a regular file. Makes no
// Zend call.
Outcome SegmentWithDictionary(const zend_string* text, const char* path, bool oneword, size_t room,
                              std::string* result, size_t* requested) noexcept {
  try {
    halvok5::CallBudget budget(room);
    if (dict_cache)
      return halvok5::SegmentWithCacheAt(*dict_cache, path, ZSTR_VAL(text), ZSTR_LEN(text), oneword,
                                         result)
                 ? Outcome::kDone
                 : Outcome::kNoDictionary;
    halvok5::DictFile dict;
    if (!dict.Open(path)) return Outcome::kNoDictionary;
    *result = halvok5::Segment(ZSTR_VAL(text), ZSTR_LEN(text), dict, oneword);
    return Outcome::kDone;
  } catch (const halvok5::MemoryLimitExceeded& e) {
    *requested = e.requested();
    return Outcome::kMemoryLimit;
  } catch (const std::bad_alloc&) {
    return Outcome::kOutOfMemory;
  } catch (...) {
    return Outcome::kFailed;
  }
}

// The path the core opens for path: on a thread-safe host, which keeps each
// request's current directory to itself (chdir() leaves the process's alone),
// a relative path resolves against it, as it did for the open_basedir check,
// resolved as the system would (symlinks followed, every component required
// to exist), not by folding ".." into the text. nullptr when it cannot be
// resolved. expanded holds the result when one is made.
const char* RequestPath(const char* path, char (&expanded)[MAXPATHLEN]) {
#ifdef VIRTUAL_DIR
  return expand_filepath_with_mode(path, expanded, nullptr, 0, CWD_REALPATH);
#else
  (void)expanded;
  return path;
#endif
}

// Throws the engine's error for a named argument that is no parameter (the
// arginfo's variadic would otherwise take it in). True when it threw.
bool RefuseUnknownNamedArguments(zend_execute_data* execute_data) {
  if (!(ZEND_CALL_INFO(execute_data) & ZEND_CALL_HAS_EXTRA_NAMED_PARAMS)) return false;
  zend_string* name = nullptr;
  ZEND_HASH_FOREACH_STR_KEY(execute_data->extra_named_params, name) { break; }
  ZEND_HASH_FOREACH_END();
  zend_throw_error(nullptr, "Unknown named parameter $%s", name ? ZSTR_VAL(name) : "");
  return true;
}

zend_class_entry* halvok_exception_ce = nullptr;

enum class Call { kCut, kFind };

// What a call of halvok_cut or halvok_find produced: its tokens or words, or
// the reason the dictionary could not be used.
struct CallResult {
  enum Status {
    kDone,
    kUnusable,
    kInvalidUtf8,
    kMemoryLimit,
    kOutOfMemory,
    kFailed
  } status = kFailed;
  // kMemoryLimit: the allocation that did not fit; kInvalidUtf8: the offset
  // of the text's first byte that begins no character.
  size_t requested = 0;
  halvok5::Vec<halvok5::Token> tokens;
  std::vector<std::string> words;
  std::string cause;
};

// What the array TokensToArray makes of tokens takes at most in request
// memory: its packed slots (a power of two), each token's string (one-byte
// tokens are interned), each [token, offset] pair's own array, every block
// rounded up as the engine's allocator may round it, and one more chunk of
// its heap for the last block. Counted in 64 bits and capped at half the
// address space, which no budget but an unlimited one holds.
// Small blocks come from bins at most a quarter apart, larger ones in whole
// pages, huge ones in whole chunks: the most a block of n bytes takes.
constexpr uint64_t RoundedBlock(uint64_t n) {
  if (n <= ZEND_MM_MAX_SMALL_SIZE) return n + n / 4 + 8;
  const uint64_t unit = n <= ZEND_MM_MAX_LARGE_SIZE ? ZEND_MM_PAGE_SIZE : ZEND_MM_CHUNK_SIZE;
  return (n / unit + 1) * unit;
}

// What the string of a token of n bytes takes, for n below kLengths (one-byte
// tokens are interned), so that a call's count reads it from a table.
struct TokenStringBytes {
  static constexpr size_t kLengths = 256;
  uint32_t bytes[kLengths];
  constexpr TokenStringBytes() : bytes() {
    for (size_t n = 0; n < kLengths; ++n)
      bytes[n] = n == 1 ? 0 : static_cast<uint32_t>(RoundedBlock(_ZSTR_STRUCT_SIZE(n)));
  }
};
constexpr TokenStringBytes kTokenStringBytes;

size_t TokensArrayBytes(const halvok5::Vec<halvok5::Token>& tokens, bool offsets) {
  uint64_t slots = 8;
  while (slots < tokens.size()) slots *= 2;
  uint64_t bytes = sizeof(zend_array) + RoundedBlock(slots * sizeof(zval)) + ZEND_MM_CHUNK_SIZE;
  for (const halvok5::Token& t : tokens) {
    bytes += t.length < TokenStringBytes::kLengths
                 ? kTokenStringBytes.bytes[t.length]
                 : RoundedBlock(_ZSTR_STRUCT_SIZE(uint64_t{t.length}));
  }
  if (offsets) {
    bytes += uint64_t{tokens.size()} *
             (RoundedBlock(sizeof(zend_array)) + RoundedBlock(8 * sizeof(zval)));
  }
  const uint64_t cap = static_cast<size_t>(-1) / 2;
  return static_cast<size_t>(bytes < cap ? bytes : cap);
}

// Runs the core for one call, with at most room bytes of the working memory
// the core counts; for halvok_cut that includes the array to be made of its
// tokens (a call whose array would not fit fails as one whose working memory
// does not), and the core checks a UTF-8 text as it decodes it. Makes no
// Zend call.
void RunCall(Call call, const zend_string* text, const char* path, zend_long flags, size_t room,
             CallResult* r) noexcept {
  try {
    halvok5::CallBudget budget(room);
    const std::string_view t(ZSTR_VAL(text), ZSTR_LEN(text));
    const bool gbk = (flags & HALVOK5_FLAG_GBK) != 0;
    size_t invalid_utf8 = std::string_view::npos;
    const bool ok = call == Call::kCut
                        ? halvok5::CutText(t, path, gbk, (flags & HALVOK5_FLAG_SEARCH) != 0,
                                           dict_cache, &r->tokens, &r->cause, &invalid_utf8)
                        : halvok5::FindWords(t, path, gbk, (flags & HALVOK5_FLAG_CHARS) != 0,
                                             dict_cache, &r->words, &r->cause);
    if (invalid_utf8 != std::string_view::npos) {
      r->status = CallResult::kInvalidUtf8;
      r->requested = invalid_utf8;
      return;
    }
    // Counted and kept until the call ends: the array is made after it.
    if (ok && call == Call::kCut)
      halvok5::CallBudget::Charge(TokensArrayBytes(r->tokens, (flags & HALVOK5_FLAG_OFFSETS) != 0));
    r->status = ok ? CallResult::kDone : CallResult::kUnusable;
  } catch (const halvok5::MemoryLimitExceeded& e) {
    r->status = CallResult::kMemoryLimit;
    r->requested = e.requested();
  } catch (const std::bad_alloc&) {
    r->status = CallResult::kOutOfMemory;
  } catch (...) {
    r->status = CallResult::kFailed;
  }
}

// A string of the n bytes at p, n from 2 to 15, allocated and copied with
// sizes known here: a string of 7 or 15 bytes takes the block any length up
// to it takes, and whole words are copied into it. REQUIRES: the 16 bytes at
// p are readable.
zend_string* ShortTokenString(const char* p, uint32_t n) {
  uint64_t w[2];
  std::memcpy(w, p, sizeof w);
  zend_string* s = n <= 7 ? zend_string_alloc(7, 0) : zend_string_alloc(15, 0);
  std::memcpy(ZSTR_VAL(s), w, n <= 7 ? 8 : 16);
  ZSTR_LEN(s) = n;
  ZSTR_VAL(s)[n] = '\0';
  return s;
}

// The array halvok_cut returns: the tokens' bytes, or [token, offset] pairs.
// One-byte tokens (spaces, punctuation, digits) are the engine's interned
// one-character strings.
void TokensToArray(const zend_string* text, const halvok5::Vec<halvok5::Token>& tokens,
                   bool offsets, zval* out) {
  // The text's block ends with its terminating zero.
  const size_t block = ZSTR_LEN(text) + 1;
  array_init_size(out, static_cast<uint32_t>(tokens.size()));
  zend_hash_real_init_packed(Z_ARRVAL_P(out));
  ZEND_HASH_FILL_PACKED(Z_ARRVAL_P(out)) {
    for (const halvok5::Token& t : tokens) {
      const char* p = ZSTR_VAL(text) + t.offset;
      zval token;
      if (t.length == 1) {
        ZVAL_CHAR(&token, static_cast<unsigned char>(*p));
      } else if (t.length < 16 && size_t{t.offset} + 16 <= block) {
        ZVAL_NEW_STR(&token, ShortTokenString(p, t.length));
      } else {
        ZVAL_STRINGL(&token, p, t.length);
      }
      if (offsets) {
        zval pair;
        array_init_size(&pair, 2);
        add_next_index_zval(&pair, &token);
        add_next_index_long(&pair, static_cast<zend_long>(t.offset));
        ZEND_HASH_FILL_ADD(&pair);
      } else {
        ZEND_HASH_FILL_ADD(&token);
      }
    }
  }
  ZEND_HASH_FILL_END();
}

// Throws the ValueError for a text whose byte at bad begins no UTF-8
// character.
void ThrowInvalidUtf8(const zend_string* text, size_t bad) {
  zend_argument_value_error(
      1, "must be valid UTF-8 (byte 0x%02X at offset %zu is not), or pass HALVOK_GBK",
      static_cast<unsigned char>(ZSTR_VAL(text)[bad]), bad);
}

// Throws that ValueError when text is not well-formed UTF-8; true when it threw.
bool RefuseInvalidUtf8(const zend_string* text) {
  const size_t bad = halvok5::FindInvalidUtf8(std::string_view(ZSTR_VAL(text), ZSTR_LEN(text)));
  if (bad == std::string_view::npos) return false;
  ThrowInvalidUtf8(text, bad);
  return true;
}

// The shared body of halvok_cut and halvok_find: arguments, path checks, the
// core, and the array or the exception.
void CutOrFind(Call call, INTERNAL_FUNCTION_PARAMETERS) {
  zend_string* text = nullptr;
  zend_string* dict = nullptr;
  zend_long flags = 0;
  ZEND_PARSE_PARAMETERS_START(2, 3)
  Z_PARAM_STR(text)
  Z_PARAM_PATH_STR(dict)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG(flags)
  ZEND_PARSE_PARAMETERS_END();

  const char* name = call == Call::kCut ? "halvok_cut" : "halvok_find";
  const zend_long allowed = call == Call::kCut
                                ? HALVOK5_FLAG_SEARCH | HALVOK5_FLAG_GBK | HALVOK5_FLAG_OFFSETS
                                : HALVOK5_FLAG_GBK | HALVOK5_FLAG_CHARS;
  if ((flags & ~allowed) != 0) {
    zend_argument_value_error(
        3, call == Call::kCut
               ? "must be a combination of HALVOK_SEARCH, HALVOK_GBK and HALVOK_OFFSETS"
               : "must be a combination of HALVOK_GBK and HALVOK_CHARS");
    RETURN_THROWS();
  }
  if (call == Call::kCut &&
      ZSTR_LEN(text) > halvok5::MaxCutTextBytes((flags & HALVOK5_FLAG_GBK) != 0)) {
    zend_argument_value_error(1, "must be at most %zu bytes long",
                              halvok5::MaxCutTextBytes((flags & HALVOK5_FLAG_GBK) != 0));
    RETURN_THROWS();
  }
  // The cut checks a UTF-8 text as it decodes it, before it uses the
  // dictionary; a call refused here checks it first, so that a text that is
  // not UTF-8 is reported before anything else either way.
  const bool utf8 = (flags & HALVOK5_FLAG_GBK) == 0;
  const bool checked_in_core = call == Call::kCut && utf8;
  if (utf8 && !checked_in_core && RefuseInvalidUtf8(text)) RETURN_THROWS();
  // A dictionary refused before the call: the text's own error comes first.
  auto refuse_dictionary = [&](const char* cause) {
    if (checked_in_core && RefuseInvalidUtf8(text)) return;
    zend_throw_exception_ex(halvok_exception_ce, 0, "%s(): cannot use the dictionary %s: %s", name,
                            ZSTR_VAL(dict), cause);
  };
  if (php_check_open_basedir_ex(ZSTR_VAL(dict), 0) != 0) {
    refuse_dictionary("refused by open_basedir");
    RETURN_THROWS();
  }
  char expanded[MAXPATHLEN];
  const char* path = RequestPath(ZSTR_VAL(dict), expanded);
  if (path == nullptr) {
    refuse_dictionary("no such file");
    RETURN_THROWS();
  }

  CallResult::Status status;
  size_t requested = 0;
  size_t room = WorkingMemoryRoom();
  {
    CallResult r;
    RunCall(call, text, path, flags, room, &r);
    status = r.status;
    requested = r.requested;
    if (status == CallResult::kDone) {
      if (call == Call::kCut) {
        TokensToArray(text, r.tokens, (flags & HALVOK5_FLAG_OFFSETS) != 0, return_value);
      } else {
        array_init_size(return_value, static_cast<uint32_t>(r.words.size()));
        for (const std::string& w : r.words)
          add_next_index_stringl(return_value, w.data(), w.size());
      }
      return;
    }
    if (status == CallResult::kUnusable) {
      // The message is copied before the exception unwinds past r.
      zend_string* msg = zend_strpprintf(0, "%s(): cannot use the dictionary %s: %s", name,
                                         ZSTR_VAL(dict), r.cause.c_str());
      zend_throw_exception(halvok_exception_ce, ZSTR_VAL(msg), 0);
      zend_string_release(msg);
      return;
    }
  }
  if (status == CallResult::kInvalidUtf8) {
    ThrowInvalidUtf8(text, requested);
    RETURN_THROWS();
  }
  // A call that failed before its decoding ended may have a text that is not UTF-8.
  if (checked_in_core && RefuseInvalidUtf8(text)) RETURN_THROWS();
  if (status == CallResult::kMemoryLimit) FailMemoryLimit(requested);
  zend_throw_error(nullptr, "%s(): %s", name,
                   status == CallResult::kOutOfMemory ? "Out of memory" : "Internal error");
}

}  // namespace

PHP_FUNCTION(halvok_cut) { CutOrFind(Call::kCut, INTERNAL_FUNCTION_PARAM_PASSTHRU); }

PHP_FUNCTION(halvok_find) { CutOrFind(Call::kFind, INTERNAL_FUNCTION_PARAM_PASSTHRU); }

PHP_FUNCTION(halvok_fenci) {
  zend_string* text = nullptr;
  zend_string* dat = nullptr;
  bool oneword = false;

  // The arginfo takes any arguments, so that a mismatch reaches the quiet
  // parse below; a name that is no parameter is still refused.
  if (RefuseUnknownNamedArguments(execute_data)) RETURN_THROWS();

  ZEND_PARSE_PARAMETERS_START_EX(ZEND_PARSE_PARAMS_QUIET, 2, 3)
  Z_PARAM_STR(text)
  Z_PARAM_STR(dat)
  Z_PARAM_OPTIONAL
  Z_PARAM_BOOL(oneword)
  ZEND_PARSE_PARAMETERS_END_EX({
    WarnBadArguments(_error_code, _i, _expected_type, _arg, _num_args, _min_num_args,
                     _max_num_args);
    RETURN_LONG(kBadArguments);
  });

  // The 0 test comes first: the open_basedir check would see only the part
  // before the 0.
  if (zend_str_has_nul_byte(dat) || php_check_open_basedir(ZSTR_VAL(dat)) != 0) {
    RETURN_STRINGL(kNoDictionary, sizeof kNoDictionary - 1);
  }
  char expanded[MAXPATHLEN];
  const char* path = RequestPath(ZSTR_VAL(dat), expanded);
  if (path == nullptr) RETURN_STRINGL(kNoDictionary, sizeof kNoDictionary - 1);

  Outcome outcome;
  size_t requested = 0;
  size_t room = WorkingMemoryRoom();
  {
    std::string result;
    outcome = SegmentWithDictionary(text, path, oneword, room, &result, &requested);
    if (outcome == Outcome::kDone) {
      RETVAL_STRINGL(result.data(), result.size());
      return;
    }
  }
  switch (outcome) {
    case Outcome::kNoDictionary:
      RETURN_STRINGL(kNoDictionary, sizeof kNoDictionary - 1);
    case Outcome::kMemoryLimit:
      FailMemoryLimit(requested);
    case Outcome::kOutOfMemory:
      zend_throw_error(nullptr, "halvok_fenci(): Out of memory");
      RETURN_THROWS();
    default:
      zend_throw_error(nullptr, "halvok_fenci(): Internal error");
      RETURN_THROWS();
  }
}

PHP_MINIT_FUNCTION(halvok5) {
  (void)type;
  register_halvok5_symbols(module_number);
  halvok_exception_ce = register_class_HalvokException(spl_ce_RuntimeException);
  REGISTER_INI_ENTRIES();
  StartCache();
  return SUCCESS;
}

PHP_MSHUTDOWN_FUNCTION(halvok5) {
  (void)type;
  StopCache();
  UNREGISTER_INI_ENTRIES();
  return SUCCESS;
}

PHP_MINFO_FUNCTION(halvok5) {
  (void)zend_module;
  php_info_print_table_start();
  php_info_print_table_header(2, kInfoTitle, "enabled");
  php_info_print_table_row(2, kInfoVersion, PHP_HALVOK5_VERSION);
  php_info_print_table_row(2, kInfoHomePage, kHomePage);
  PrintCacheInfo();
  php_info_print_table_end();
}

// No per-request work: the request hooks are NULL, as in php-src's ext/ctype.
zend_module_entry halvok5_module_entry = {
    STANDARD_MODULE_HEADER,
    "halvok5",
    ext_functions,
    PHP_MINIT(halvok5),
    PHP_MSHUTDOWN(halvok5),
    nullptr,  // request start-up
    nullptr,  // request shutdown
    PHP_MINFO(halvok5),
    PHP_HALVOK5_VERSION,
    STANDARD_MODULE_PROPERTIES,
};

#ifdef COMPILE_DL_HALVOK5
ZEND_GET_MODULE(halvok5)
#endif
