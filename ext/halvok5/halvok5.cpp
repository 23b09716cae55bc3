// SPDX-License-Identifier: MIT
// The module as the PHP host sees it: the module record, its hooks and
// information table, and halvok_fenci(), which checks its arguments and the
// dictionary path, runs the core over the text and returns the result.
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
#include <new>
#include <string>

#include "php.h"
#include "ext/standard/info.h"

#include "php_halvok5.h"
#include "halvok5_arginfo.h"

#include "budget.h"
#include "cached_segmenter.h"
#include "dict_cache.h"
#include "dictionary.h"
#include "segmenter.h"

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
    "\xB4\xED\xCE\xF3\xCC\xE1\xCA\xBE\xA3\xBA\xC3\xBB\xD5\xD2\xB5\xBD\xB4\xCA\xBF\xE2\xCE\xC4\xBC\xFE"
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
    const char* bound = min_args == max_args ? "exactly" : num_args < min_args ? "at least" : "at most";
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
  zend_error_noreturn(E_ERROR, "Allowed memory size of %zu bytes exhausted (tried to allocate %zu bytes)",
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
    halvok5::DictFile dict;
    if (!dict.Open(path)) return Outcome::kNoDictionary;
    if (dict_cache)
      *result = halvok5::SegmentWithCache(*dict_cache, path, ZSTR_VAL(text), ZSTR_LEN(text), dict, oneword);
    else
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

}  // namespace

PHP_FUNCTION(halvok_fenci) {
  zend_string* text = nullptr;
  zend_string* dat = nullptr;
  bool oneword = false;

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
  const char* path = ZSTR_VAL(dat);
#ifdef VIRTUAL_DIR
  // A thread-safe host keeps each request's current directory to itself
  // (chdir() leaves the process's alone); a relative path resolves against
  // it, as it did for the open_basedir check. Resolved as the system would
  // (symlinks followed, every component required to exist), not by folding
  // ".." into the text of the path.
  char expanded[MAXPATHLEN];
  if (expand_filepath_with_mode(path, expanded, nullptr, 0, CWD_REALPATH) == nullptr) {
    RETURN_STRINGL(kNoDictionary, sizeof kNoDictionary - 1);
  }
  path = expanded;
#endif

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

static const zend_function_entry halvok5_functions[] = {
  PHP_FE(halvok_fenci, arginfo_halvok_fenci)
  PHP_FE_END
};

PHP_MINIT_FUNCTION(halvok5) {
  (void)type;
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

PHP_RINIT_FUNCTION(halvok5) {
  (void)type;
  (void)module_number;
  return SUCCESS;
}

PHP_RSHUTDOWN_FUNCTION(halvok5) {
  (void)type;
  (void)module_number;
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

zend_module_entry halvok5_module_entry = {
  STANDARD_MODULE_HEADER,
  "halvok5",
  halvok5_functions,
  PHP_MINIT(halvok5),
  PHP_MSHUTDOWN(halvok5),
  PHP_RINIT(halvok5),
  PHP_RSHUTDOWN(halvok5),
  PHP_MINFO(halvok5),
  PHP_HALVOK5_VERSION,
  STANDARD_MODULE_PROPERTIES
};

#ifdef COMPILE_DL_HALVOK5
ZEND_GET_MODULE(halvok5)
#endif
