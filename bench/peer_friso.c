/* SPDX-License-Identifier: MIT */
/* A benchmark peer: friso's dictionary-words (detect) mode on GBK text, with
 * its GBK dictionary loaded once. Speaks the line protocol of Peer in bench/lib.php:
 * prints "ready SECONDS" once the dictionary is loaded, then for each line
 * "PATH" read on stdin segments the text in that file once and prints
 * "SECONDS TOKENS", the time of the segmentation alone, measured here.
 *   peer_friso INI   (an ini file naming the GBK dictionary, charset 1) */
#define _POSIX_C_SOURCE 200809L /* clock_gettime */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <friso.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* The whole file at path, 0-terminated, or NULL. */
static char* slurp(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  size_t cap = 1 << 16, len = 0;
  char* buf = malloc(cap + 1);
  size_t got;
  while (buf && (got = fread(buf + len, 1, cap - len, f)) > 0) {
    len += got;
    if (len == cap) {
      char* bigger = realloc(buf, cap * 2 + 1);
      if (!bigger) {
        free(buf);
        buf = NULL;
        break;
      }
      buf = bigger;
      cap *= 2;
    }
  }
  fclose(f);
  if (buf) buf[len] = 0;
  return buf;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: peer_friso INI\n");
    return 2;
  }
  double t0 = now();
  friso_t friso = friso_new();
  friso_config_t config = friso_new_config();
  if (friso_init_from_ifile(friso, config, argv[1]) != 1) {
    fprintf(stderr, "peer_friso: cannot load the dictionary named by %s\n", argv[1]);
    return 1;
  }
  friso_set_mode(config, __FRISO_DETECT_MODE__);
  printf("ready %.6f\n", now() - t0);
  fflush(stdout);

  char line[4096], last[4096] = "";
  char* text = NULL;
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\n")] = 0;
    if (strcmp(line, last) != 0) {
      free(text);
      text = slurp(line);
      if (!text) {
        fprintf(stderr, "peer_friso: cannot read %s\n", line);
        return 1;
      }
      strcpy(last, line);
    }
    friso_task_t task = friso_new_task();
    double s = now();
    friso_set_text(task, text);
    long tokens = 0;
    while (config->next_token(friso, config, task) != NULL) tokens++;
    s = now() - s;
    friso_free_task(task);
    printf("%.9f %ld\n", s, tokens);
    fflush(stdout);
  }
  free(text);
  friso_free_config(config);
  friso_free(friso);
  return 0;
}
