// Entry points of the bound 16-bit PCRE library (for the expression wrapper only).
#pragma once

#include <pcre.h>

struct TPcre16Api {
  decltype(&::pcre16_compile) compile;
  decltype(&::pcre16_compile2) compile2;
  decltype(&::pcre16_config) config;
  decltype(&::pcre16_copy_named_substring) copy_named_substring;
  decltype(&::pcre16_copy_substring) copy_substring;
  decltype(&::pcre16_dfa_exec) dfa_exec;
  decltype(&::pcre16_exec) exec;
  decltype(&::pcre16_free_substring) free_substring;
  decltype(&::pcre16_free_substring_list) free_substring_list;
  decltype(&::pcre16_fullinfo) fullinfo;
  decltype(&::pcre16_get_named_substring) get_named_substring;
  decltype(&::pcre16_get_stringnumber) get_stringnumber;
  decltype(&::pcre16_get_stringtable_entries) get_stringtable_entries;
  decltype(&::pcre16_get_substring) get_substring;
  decltype(&::pcre16_get_substring_list) get_substring_list;
  decltype(&::pcre16_maketables) maketables;
  decltype(&::pcre16_refcount) refcount;
  decltype(&::pcre16_study) study;
  decltype(&::pcre16_free_study) free_study;
  decltype(&::pcre16_version) version;
  decltype(&::pcre16_jit_stack_alloc) jit_stack_alloc;
  decltype(&::pcre16_jit_stack_free) jit_stack_free;
  decltype(&::pcre16_assign_jit_stack) assign_jit_stack;
  // Addresses of the library's variables; null when not loaded.
  decltype(&::pcre16_malloc) malloc_var;
  decltype(&::pcre16_free) free_var;
  decltype(&::pcre16_stack_malloc) stack_malloc_var;
  decltype(&::pcre16_stack_free) stack_free_var;
  decltype(&::pcre16_callout) callout_var;
};

// The current binding (handlers raising EPCREError while not loaded).
const TPcre16Api& Pcre16();
