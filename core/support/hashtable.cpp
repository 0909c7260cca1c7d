// The chained hash table and its consistency-checked releases.
#include "hashtable.h"

#include <stdlib.h>

// HT_error_putmsg() uses its kind argument as the index here, so the order must match the HT_
// message kinds and a kind must lie within 0 to 5.
static const char *const ht_prefix[] = {
    "HT Hashtable Warning:  ", "HT Hashtable Debug:    ", "HT Hashtable Error:    ",
    "HT Hashtable Msg:      ", "HT Hashtable Internal: ", "HT Hashtable Fatal:    ",
};

// Without a table, or with one whose errout is NULL, the message goes to stderr after an extra
// notice line. Callers that have no usable table yet pass NULL on purpose.
void HT_error_putmsg(HT_hashtable *table, int kind, const char *name, const char *message) {
  FILE *out = table ? table->errout : NULL;
  if (!out) {
    fputs("HT Hashtable Warning:  HT_error_putmsg():  No error output file, using stderr!\n", stderr);
    fflush(stderr);
    out = stderr;
  }
  fprintf(out, "%s%s():  %s\n", ht_prefix[kind], name, message);
  fflush(out);
}

// A failure is reported with the table's Fatal line and handed up: the
// operation that needed the memory fails, and the process goes on.
static void *HT_malloc(HT_hashtable *table, size_t size) {
  void *p = malloc(size);
  if (!p) HT_error_putmsg(table, HT_FATAL, "HT_malloc", "malloc() returned NULL");
  return p;
}

static void HT_free(HT_hashtable *table, void *p) {
  if (!p) {
    HT_error_putmsg(table, HT_WARNING, "HT_free", "Cannot free NULL pointer");
    return;
  }
  free(p);
}

static void HT_warn(HT_hashtable *table, const char *name, const char *message) {
  HT_error_putmsg(table, HT_WARNING, name, message);
}

static HT_bucket *HT_bucket_array_create(HT_hashtable *table, int numbuckets) {
  HT_bucket *buckets = (HT_bucket *)HT_malloc(table, sizeof(HT_bucket) * (size_t)numbuckets);
  if (!buckets) return NULL;
  for (int i = 0; i < numbuckets; i++) {
    buckets[i].num_nodes = 0;
    buckets[i].firstnode = NULL;
  }
  return buckets;
}

// Releases the array alone, not the nodes: chains must have been emptied before, and the warnings
// show where they were not. The caller resets table->buckets, which still points at the freed
// array afterwards.
static void HT_bucket_array_free(HT_hashtable *table) {
  if (!table->buckets) {
    HT_warn(table, "HT_bucket_array_free", "Cannot free NULL bucket array");
    return;
  }
  for (int i = table->numbuckets - 1; i >= 0; i--) {
    if (table->buckets[i].num_nodes != 0)
      HT_warn(table, "HT_bucket_array_free", "Non zero num_nodes field in bucket");
    if (table->buckets[i].firstnode)
      HT_warn(table, "HT_bucket_array_free", "Non NULL firstnode field in bucket");
  }
  HT_free(table, table->buckets);
}

// Callers clear idtag, storage and next first; a field still set means that something may not have
// been released or unlinked. The warning does not stop the node from being freed.
static void HT_node_free(HT_hashtable *table, HT_node *node) {
  if (!node) {
    HT_warn(table, "HT_node_free", "Cannot free NULL hashtable node");
    return;
  }
  if (node->idtag) HT_warn(table, "HT_node_free", "Non NULL idtag field in hashtable node");
  if (node->storage) HT_warn(table, "HT_node_free", "Non NULL storage field in hashtable node");
  if (node->next) HT_warn(table, "HT_node_free", "Non NULL next field in hashtable node");
  HT_free(table, node);
}

// Expects the fields checked here to have been cleared by HT_hashtable_destroy(). As errout is
// among them, a warning from a properly cleared table goes to stderr.
static void HT_hashtable_free(HT_hashtable *table) {
  if (!table) {
    HT_warn(NULL, "HT_hashtable_free", "Cannot free NULL hashtable");
    return;
  }
  const char *name = "HT_hashtable_free";
  if (table->numbuckets != 0) HT_warn(table, name, "Non zero numbuckets field in hashtable");
  if (table->buckets) HT_warn(table, name, "Non NULL buckets array in hashtable");
  if (table->numstored != 0) HT_warn(table, name, "Non zero numstored field in hashtable");
  if (table->errout) HT_warn(table, name, "Non NULL errout field field in hashtable");
  if (table->copyid) HT_warn(table, name, "Non NULL copyid field field in hashtable");
  if (table->freeid) HT_warn(table, name, "Non NULL freeid field field in hashtable");
  if (table->cmpid) HT_warn(table, name, "Non NULL cmpid field field in hashtable");
  if (table->hashid) HT_warn(table, name, "Non NULL hashid field field in hashtable");
  free(table);
}

// A missing function draws only a warning and the table is still made, but later operations call
// these pointers unchecked. The hashid function must return an index from 0 to the bucket count it
// is given, minus one.
HT_hashtable *HT_hashtable_create(int numbuckets, FILE *errout, HT_copyid_fn copyid,
                                  HT_freeid_fn freeid, HT_cmpid_fn cmpid, HT_hashid_fn hashid) {
  HT_hashtable *table = (HT_hashtable *)HT_malloc(NULL, sizeof(HT_hashtable));
  if (!table) return NULL;
  table->numbuckets = 0;
  table->buckets = NULL;
  table->numstored = 0;
  table->errout = NULL;
  table->copyid = NULL;
  table->freeid = NULL;
  table->cmpid = NULL;
  table->hashid = NULL;
  const char *name = "HT_hashtable_create";
  if (!errout) HT_warn(NULL, name, "NULL error file given to HT_hashtable_create");
  table->errout = errout;
  if (!copyid) HT_warn(table, name, "NULL copyid function given to HT_hashtable_create");
  if (!freeid) HT_warn(table, name, "NULL freeid function given to HT_hashtable_create");
  if (!cmpid) HT_warn(table, name, "NULL cmpid function given to HT_hashtable_create");
  if (!hashid) HT_warn(table, name, "NULL hashid function given to HT_hashtable_create");
  table->copyid = copyid;
  table->freeid = freeid;
  table->cmpid = cmpid;
  table->hashid = hashid;
  table->grows = 0;
  table->buckets = HT_bucket_array_create(table, numbuckets);
  if (!table->buckets) {
    // Plain free, because HT_hashtable_free() would warn about the function pointers set above.
    free(table);
    return NULL;
  }
  // Set only once the array exists, so the count describes real buckets.
  table->numbuckets = numbuckets;
  return table;
}

HT_hashtable *HT_hashtable_create_growing(int numbuckets, FILE *errout, HT_copyid_fn copyid,
                                          HT_freeid_fn freeid, HT_cmpid_fn cmpid, HT_hashid_fn hashid) {
  HT_hashtable *table = HT_hashtable_create(numbuckets, errout, copyid, freeid, cmpid, hashid);
  if (table) table->grows = 1;
  return table;
}

// Chains longer than this on average make the table grow.
enum { HT_GROW_LOAD = 2 };

// Moves every node into a bucket array about twice as large. Should the
// memory not be there, the table goes on with the buckets it has: it is
// slower, never wrong, and no message is written.
static void HT_grow(HT_hashtable *table) {
  if (table->numbuckets > (1 << 29)) return;
  int count = table->numbuckets * 2 + 1;
  // Zeroed memory stands for empty buckets. Calling calloc directly avoids the Fatal line that
  // HT_malloc() would write.
  HT_bucket *buckets = (HT_bucket *)calloc((size_t)count, sizeof(HT_bucket));
  if (!buckets) return;
  for (int i = 0; i < table->numbuckets; i++) {
    HT_node *node = table->buckets[i].firstnode;
    while (node) {
      // The successor is saved first, since linking the node into its new chain overwrites next.
      HT_node *next = node->next;
      // An index depends on the bucket count, so each key is hashed again with the new one. Nodes,
      // key copies and values stay where they are in memory; only the links change, and numstored
      // remains right.
      HT_bucket *to = &buckets[table->hashid(node->idtag, count)];
      node->next = to->firstnode;
      to->firstnode = node;
      to->num_nodes++;
      node = next;
    }
  }
  // The nodes now belong to the new array, so only the old array is freed. HT_bucket_array_free()
  // would warn here, because the old buckets still carry their counts and first nodes.
  free(table->buckets);
  table->buckets = buckets;
  table->numbuckets = count;
}

// Unlinks the node equal to key from one bucket and returns its value.
static void *HT_bucket_remove(HT_hashtable *table, HT_bucket *bucket, const void *key) {
  HT_node *prev = NULL;
  HT_node *node = bucket->firstnode;
  // A cmpid result of 0 means equal; prev trails one node behind so that the match can be
  // unlinked.
  while (node && table->cmpid(node->idtag, key) != 0) {
    prev = node;
    node = node->next;
  }
  // NULL can only mean that the key is absent, because HT_hashtable_insert() refuses NULL values.
  if (!node) return NULL;
  void *value = node->storage;
  node->storage = NULL;
  table->freeid(node->idtag);
  if (prev)
    prev->next = node->next;
  else
    bucket->firstnode = node->next;
  node->idtag = NULL;
  node->next = NULL;
  HT_node_free(table, node);
  // Only the bucket's count changes here. The table's numstored is left to the caller, since a
  // replacement keeps it and a removal lowers it.
  bucket->num_nodes--;
  return value;
}

int HT_hashtable_insert(HT_hashtable *table, const void *key, void *value, void **old) {
  // Cleared before anything can fail, so *old is defined on each return path.
  if (old) *old = NULL;
  if (!value) {
    HT_error_putmsg(table, HT_ERROR, "HT_hashtable_store", "Cannot store NULL in hashtable, sorry!");
    return -1;
  }
  // The node and the key copy are made first: when either fails, the
  // table is as it was.
  HT_node *node = (HT_node *)HT_malloc(table, sizeof(HT_node));
  if (!node) return -1;
  node->idtag = table->copyid(key);
  if (!node->idtag) {
    free(node);
    return -1;
  }
  HT_bucket *bucket = &table->buckets[table->hashid(key, table->numbuckets)];
  // Any entry with an equal key is taken out first, so a key occurs at most once in its chain. Its
  // old key copy is freed and the new node brings its own.
  void *previous = HT_bucket_remove(table, bucket, key);
  node->storage = value;
  node->next = bucket->firstnode;
  bucket->firstnode = node;
  bucket->num_nodes++;
  // A replacement removed one node and adds one, so only a new key raises the total.
  if (!previous) table->numstored++;
  // The table never frees values; a caller that owns them needs old to get hold of a replaced one.
  if (old) *old = previous;
  // With 10 buckets, the 20th key leaves the table as it is (20 > 20 is false), while the 21st
  // makes HT_grow() build 10 * 2 + 1 = 21 buckets.
  if (table->grows && table->numstored > HT_GROW_LOAD * table->numbuckets) HT_grow(table);
  return 0;
}

// NULL comes back both for a new key and for a failed insert; a caller that must tell them apart
// uses the result of HT_hashtable_insert().
void *HT_hashtable_store(HT_hashtable *table, const void *key, void *value) {
  void *old = NULL;
  HT_hashtable_insert(table, key, value, &old);
  return old;
}

void *HT_hashtable_lookup(HT_hashtable *table, const void *key) {
  HT_bucket *bucket = &table->buckets[table->hashid(key, table->numbuckets)];
  for (HT_node *node = bucket->firstnode; node; node = node->next) {
    // The value stays in the table; the caller gets the stored pointer, not a copy.
    if (table->cmpid(node->idtag, key) == 0) return node->storage;
  }
  return NULL;
}

void *HT_hashtable_remove(HT_hashtable *table, const void *key) {
  HT_bucket *bucket = &table->buckets[table->hashid(key, table->numbuckets)];
  void *value = HT_bucket_remove(table, bucket, key);
  // Stored values are never NULL, so a non-NULL result proves that a node was unlinked.
  if (value) table->numstored--;
  return value;
}

// Removes every node that is left, releasing the key copies but not the values.
static void HT_hashtable_drain(HT_hashtable *table) {
  for (;;) {
    // Each round searches again from the last bucket and takes the first node of the highest
    // non-empty one; i reaches -1 when all chains are empty.
    int i = table->numbuckets - 1;
    while (i >= 0 && !table->buckets[i].firstnode) i--;
    if (i < 0) return;
    HT_bucket *bucket = &table->buckets[i];
    HT_node *node = bucket->firstnode;
    // The bucket is moved on to the next node before this one is cleared and freed.
    bucket->firstnode = node->next;
    table->freeid(node->idtag);
    node->idtag = NULL;
    node->storage = NULL;
    node->next = NULL;
    HT_node_free(table, node);
    bucket->num_nodes--;
    table->numstored--;
    HT_warn(table, "HT_hashtable_destroy", "Hashtable not empty, removing element");
  }
}

// Callers are expected to have removed the entries already. Leftovers are dropped with one warning
// each, and their values are then reachable only through pointers the caller kept.
void HT_hashtable_destroy(HT_hashtable *table) {
  const char *name = "HT_hashtable_destroy";
  if (!table) {
    HT_error_putmsg(NULL, HT_ERROR, name, "Cannot destroy NULL hashtable");
    return;
  }
  if (table->numstored != 0) HT_warn(table, name, "Non Zero numstored field in hashtable");
  // Draining needs freeid and the bucket array, so it must come before the fields are cleared.
  HT_hashtable_drain(table);
  if (table->numstored != 0)
    HT_warn(table, name,
            "Still have Non Zero numstored field in hashtable,\n             even after remove attempt");
  // Still needs numbuckets for its check of the buckets and errout for its warnings, hence before
  // both are reset.
  HT_bucket_array_free(table);
  table->buckets = NULL;
  table->numbuckets = 0;
  table->errout = NULL;
  table->copyid = NULL;
  table->freeid = NULL;
  table->cmpid = NULL;
  table->hashid = NULL;
  table->grows = 0;
  HT_hashtable_free(table);
}
