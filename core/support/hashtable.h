#pragma once
// A small chained hash table, with a fixed number of buckets or (when made
// to grow) one that doubles its buckets as it fills. Keys are copied by the
// table through callbacks; values stay the caller's. Allocation failures
// are reported on the table's error output and handed up as results.

#include <stdio.h>

typedef void *(*HT_copyid_fn)(const void *key);
typedef void (*HT_freeid_fn)(void *key);
typedef int (*HT_cmpid_fn)(const void *a, const void *b);
typedef int (*HT_hashid_fn)(const void *key, int numbuckets);

enum {
  HT_WARNING = 0,
  HT_DEBUG = 1,
  HT_ERROR = 2,
  HT_MSG = 3,
  HT_INTERNAL = 4,
  HT_FATAL = 5
};

typedef struct HT_node {
  void *idtag;    // the table's copy of the key
  void *storage;  // the caller's value, never none
  struct HT_node *next;
} HT_node;

typedef struct HT_bucket {
  int num_nodes;
  HT_node *firstnode;
} HT_bucket;

typedef struct HT_hashtable {
  int numbuckets;
  HT_bucket *buckets;
  int numstored;
  FILE *errout;
  HT_copyid_fn copyid;
  HT_freeid_fn freeid;
  HT_cmpid_fn cmpid;
  HT_hashid_fn hashid;
  int grows;  // the buckets double when chains grow longer than 2 on average
} HT_hashtable;

// None when memory ran out (after the Fatal line).
HT_hashtable *HT_hashtable_create(int numbuckets, FILE *errout, HT_copyid_fn copyid,
                                  HT_freeid_fn freeid, HT_cmpid_fn cmpid, HT_hashid_fn hashid);
// The same, for a table of any size: it starts with numbuckets and grows,
// so that a look-up stays one short chain however many keys it holds. Its
// hashid must spread keys over any bucket count (string_spread_hashid).
HT_hashtable *HT_hashtable_create_growing(int numbuckets, FILE *errout, HT_copyid_fn copyid,
                                          HT_freeid_fn freeid, HT_cmpid_fn cmpid, HT_hashid_fn hashid);
// Returns the value stored before under an equal key, or none. A value that
// could not be stored (none, or memory ran out) also gives none; see below.
void *HT_hashtable_store(HT_hashtable *table, const void *key, void *value);
// The store with its result: 0 when the value is stored (*old, when given,
// gets the value it replaced, or none), -1 when it is not (a none value, or
// memory ran out); then the table is unchanged.
int HT_hashtable_insert(HT_hashtable *table, const void *key, void *value, void **old);
void *HT_hashtable_lookup(HT_hashtable *table, const void *key);
void *HT_hashtable_remove(HT_hashtable *table, const void *key);
void HT_hashtable_destroy(HT_hashtable *table);

void HT_error_putmsg(HT_hashtable *table, int kind, const char *name, const char *message);

// String keys: zero-terminated texts compared byte by byte.
void *string_copyid(const void *key);
void string_freeid(void *key);
int string_cmpid(const void *a, const void *b);
int string_hashid(const void *key, int numbuckets);
// A hash that spreads names that differ in a few characters over all
// buckets (FNV-1a), for tables that grow.
int string_spread_hashid(const void *key, int numbuckets);
