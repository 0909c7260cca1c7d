#pragma once
// A small chained hash table with a fixed number of buckets. Keys are copied
// by the table through callbacks; values stay the caller's.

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
} HT_hashtable;

HT_hashtable *HT_hashtable_create(int numbuckets, FILE *errout, HT_copyid_fn copyid,
                                  HT_freeid_fn freeid, HT_cmpid_fn cmpid, HT_hashid_fn hashid);
void *HT_hashtable_store(HT_hashtable *table, const void *key, void *value);
void *HT_hashtable_lookup(HT_hashtable *table, const void *key);
void *HT_hashtable_remove(HT_hashtable *table, const void *key);
void HT_hashtable_destroy(HT_hashtable *table);

void HT_error_putmsg(HT_hashtable *table, int kind, const char *name, const char *message);

// String keys: zero-terminated texts compared byte by byte.
void *string_copyid(const void *key);
void string_freeid(void *key);
int string_cmpid(const void *a, const void *b);
int string_hashid(const void *key, int numbuckets);
