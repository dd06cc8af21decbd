#include "schema.h"

#include "personen.h"
#include "protect/protect.h"
#include "verbindung.h"

namespace buero {

namespace {

QString sqlTyp(const FieldDef &f) {
    switch (f.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return QStringLiteral("integer");
    case FieldType::LargeInt:
        return QStringLiteral("bigint");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Float:
    case FieldType::Currency:
        return QStringLiteral("double precision");
    case FieldType::BCD:
        return QStringLiteral("numeric");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    case FieldType::DateTime:
        return QStringLiteral("timestamp");
    case FieldType::Blob:
        return QStringLiteral("bytea");
    default:
        return QStringLiteral("text");
    }
}

const char *const NUR_SUPERUSER = R"SQL(
DO $$ BEGIN
  IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    RAISE EXCEPTION 'Die Bürodatenbank richtet nur der Superuser des Servers ein (z. B. postgres).';
  END IF;
END $$;
)SQL";

// What every office database has once: the office's own roles (their names carry
// the database's number, so that no two offices on one server share one), the people,
// who cares for which ward, the audit trail, and the functions the tables' triggers
// and policies use. A function that reads the assignments runs with the owner's
// rights and asks for the logged-in person (session_user) itself, so that nobody can
// ask it about someone else. @GRUPPE@ (the people), @EIGENTUEMER@ (owner of it all,
// nobody logs in as it, nobody is given it) and @VERWALTUNG@ (the administrators)
// are replaced by the office's names.
const char *const GEMEINSAM = R"SQL(
-- The owner may make and change the office's people, through the administration's
-- functions only, and end their sessions when they leave.
CREATE ROLE @GRUPPE@ NOLOGIN;
CREATE ROLE @EIGENTUEMER@ NOLOGIN CREATEROLE;
CREATE ROLE @VERWALTUNG@ NOLOGIN;
GRANT pg_signal_backend TO @EIGENTUEMER@;
-- Only the office's people and its administrators connect to its database. Nobody of
-- the office creates objects: neither in the schema nor as temporary tables, which
-- could stand in for the tables the functions below read. Those functions also
-- search the temporary schema last.
DO $$ BEGIN
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO @GRUPPE@, @VERWALTUNG@', current_database());
END $$;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO @GRUPPE@, @VERWALTUNG@, @EIGENTUEMER@;

CREATE TABLE buero_personen (
  rolle name PRIMARY KEY,
  art text NOT NULL CHECK (art IN ('betreuer', 'assistenz')),
  anzeigename text NOT NULL,
  oeffentlicher_schluessel bytea,
  entfernt timestamptz);
-- Each person's copies of the office key, one per generation: a new generation is
-- opened by the administration when a person who held the key leaves.
CREATE TABLE buero_schluesselkopien (
  rolle name NOT NULL REFERENCES buero_personen ON DELETE CASCADE,
  generation int NOT NULL CHECK (generation > 0),
  kopie bytea NOT NULL,
  PRIMARY KEY (rolle, generation));
CREATE TABLE buero_generationen (
  generation int PRIMARY KEY CHECK (generation > 1),
  gruender name,
  geoeffnet timestamptz NOT NULL DEFAULT now());
CREATE TABLE buero_betreuung (
  betreute_id bigint NOT NULL,
  betreuer name NOT NULL REFERENCES buero_personen ON DELETE CASCADE,
  PRIMARY KEY (betreute_id, betreuer));
CREATE TABLE buero_assistenz (
  assistent name NOT NULL REFERENCES buero_personen ON DELETE CASCADE,
  betreuer name NOT NULL REFERENCES buero_personen ON DELETE CASCADE,
  PRIMARY KEY (assistent, betreuer));
GRANT SELECT ON buero_personen, buero_schluesselkopien, buero_generationen TO @GRUPPE@;
GRANT SELECT ON buero_personen, buero_betreuung, buero_assistenz TO @VERWALTUNG@;
-- A public key is left by its person only (through the function below, which runs as
-- the owner): one put there by anyone else would receive the office key.
CREATE FUNCTION buero_personen_pruefen() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user <> '@EIGENTUEMER@' AND NEW.oeffentlicher_schluessel IS NOT NULL
     AND (TG_OP = 'INSERT' OR NEW.oeffentlicher_schluessel IS DISTINCT FROM OLD.oeffentlicher_schluessel) THEN
    RAISE EXCEPTION 'Einen öffentlichen Schlüssel hinterlegt nur die Person selbst.';
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER kv_schluessel BEFORE INSERT OR UPDATE ON buero_personen FOR EACH ROW EXECUTE FUNCTION buero_personen_pruefen();
-- A ward assigned or taken away, an assistant's guardians changed: the rows a person
-- sees change without any row changing; the programs read their rows again.
-- (A guardian's new ward is assigned to them by a trigger: its own row's notice suffices.)
CREATE FUNCTION buero_zuordnung_melden() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF pg_trigger_depth() > 1 THEN
    RETURN NULL;
  END IF;
  PERFORM pg_notify('kuravio_aenderung', 'buero_betreuung');
  RETURN NULL;
END $$;
CREATE TRIGGER kv_melden AFTER INSERT OR UPDATE OR DELETE ON buero_betreuung FOR EACH STATEMENT
  EXECUTE FUNCTION buero_zuordnung_melden();
CREATE TRIGGER kv_melden AFTER INSERT OR UPDATE OR DELETE ON buero_assistenz FOR EACH STATEMENT
  EXECUTE FUNCTION buero_zuordnung_melden();

CREATE TABLE buero_protokoll (
  id bigserial PRIMARY KEY,
  tabelle text NOT NULL,
  satz bigint,
  betreute_id bigint,
  person name NOT NULL DEFAULT session_user,
  zeit timestamptz NOT NULL DEFAULT clock_timestamp(),
  art text NOT NULL,
  alt jsonb,
  neu jsonb);
CREATE INDEX ON buero_protokoll (betreute_id);
CREATE INDEX ON buero_protokoll (tabelle, zeit);

-- Volatile: a ward just assigned by the insert trigger must count for the same
-- statement's checks.
CREATE FUNCTION buero_betreute_der_person(wer name) RETURNS SETOF bigint
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT z.betreute_id FROM buero_betreuung z
  WHERE z.betreuer = wer
     OR z.betreuer IN (SELECT a.betreuer FROM buero_assistenz a WHERE a.assistent = wer)
$$;
REVOKE ALL ON FUNCTION buero_betreute_der_person(name) FROM PUBLIC;
CREATE FUNCTION buero_meine_betreuten() RETURNS SETOF bigint
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT buero_betreute_der_person(session_user)
$$;
REVOKE ALL ON FUNCTION buero_meine_betreuten() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION buero_meine_betreuten() TO @GRUPPE@;
-- The people who work together with the logged-in person: the person, the guardians
-- an assistant works for, and the assistants of those guardians. Their own lists
-- (categories) are shared among them.
CREATE FUNCTION buero_mein_team() RETURNS SETOF name
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  WITH betreuer AS (SELECT session_user AS rolle UNION SELECT a.betreuer FROM buero_assistenz a WHERE a.assistent = session_user)
  SELECT rolle FROM betreuer
  UNION SELECT a.assistent FROM buero_assistenz a WHERE a.betreuer IN (SELECT rolle FROM betreuer)
$$;
REVOKE ALL ON FUNCTION buero_mein_team() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION buero_mein_team() TO @GRUPPE@;

ALTER TABLE buero_protokoll ENABLE ROW LEVEL SECURITY;
CREATE POLICY sichtbar ON buero_protokoll FOR SELECT TO @GRUPPE@ USING (
  CASE WHEN betreute_id IS NULL THEN person = session_user
       ELSE betreute_id IN (SELECT buero_meine_betreuten()) END);
GRANT SELECT ON buero_protokoll TO @GRUPPE@;

-- The administration: only through these functions, which run as the owner and ask
-- first whether the caller is one of this office's administrators.
CREATE FUNCTION buero_verwaltung_pruefen() RETURNS void
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
  IF NOT pg_has_role(session_user, '@VERWALTUNG@', 'MEMBER') THEN
    RAISE EXCEPTION 'Das darf nur die Verwaltung des Büros.';
  END IF;
END $$;
-- A person's login role belongs to one office only: a name that exists on the server
-- is taken only for a person who left this office and comes back, or for one of its
-- administrators, and never while it belongs to another office. A password comes
-- only as the server's SCRAM verifier.
CREATE FUNCTION buero_person_aufnehmen(wer name, art text, anzeigename text, verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  r record;
BEGIN
  PERFORM buero_verwaltung_pruefen();
  IF wer IS NULL OR btrim(wer) = '' OR anzeigename IS NULL OR btrim(anzeigename) = '' THEN
    RAISE EXCEPTION 'Für eine neue Person des Büros sind Benutzername und Name nötig.';
  END IF;
  IF art IS NULL OR art NOT IN ('betreuer', 'assistenz') THEN
    RAISE EXCEPTION 'Eine Person des Büros ist Betreuer oder Assistenz.';
  END IF;
  IF verifier IS NOT NULL AND verifier NOT LIKE 'SCRAM-SHA-256$%' THEN
    RAISE EXCEPTION 'Ein Passwort nimmt die Bürodatenbank nur verschlüsselt an.';
  END IF;
  IF EXISTS (SELECT 1 FROM buero_personen p WHERE p.rolle = wer AND p.entfernt IS NULL) THEN
    RAISE EXCEPTION '% gehört schon zum Büro.', wer;
  END IF;
  SELECT * INTO r FROM pg_roles WHERE rolname = wer;
  IF FOUND THEN
    IF NOT (EXISTS (SELECT 1 FROM buero_personen p WHERE p.rolle = wer) OR pg_has_role(wer, '@VERWALTUNG@', 'MEMBER'))
       OR EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
                  WHERE m.member = r.oid AND g.rolname LIKE 'kuravio\_%\_buero')
       OR r.rolsuper OR r.rolcreaterole OR wer LIKE 'pg\_%' OR wer LIKE 'kuravio\_%' THEN
      RAISE EXCEPTION 'Den Benutzernamen % gibt es auf diesem Server schon (vielleicht in einem anderen Büro). Bitte wählen Sie einen anderen.', wer;
    END IF;
    IF verifier IS NOT NULL THEN
      EXECUTE format('ALTER ROLE %I PASSWORD %L', wer, verifier);
    END IF;
  ELSIF wer LIKE 'pg\_%' OR wer LIKE 'kuravio\_%' THEN
    RAISE EXCEPTION 'Den Benutzernamen % gibt es auf diesem Server schon (vielleicht in einem anderen Büro). Bitte wählen Sie einen anderen.', wer;
  ELSIF verifier IS NULL THEN
    EXECUTE format('CREATE ROLE %I LOGIN', wer);
  ELSE
    EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', wer, verifier);
  END IF;
  EXECUTE format('GRANT @GRUPPE@ TO %I', wer);
  -- A person who left the office may come back under the same name.
  INSERT INTO buero_personen AS p (rolle, art, anzeigename) VALUES (wer, art, anzeigename)
    ON CONFLICT (rolle) DO UPDATE SET art = EXCLUDED.art, anzeigename = EXCLUDED.anzeigename,
      entfernt = NULL, oeffentlicher_schluessel = NULL WHERE p.entfernt IS NOT NULL;
END $$;
CREATE FUNCTION buero_zuordnen(betreuter bigint, wer name) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM buero_verwaltung_pruefen();
  IF NOT EXISTS (SELECT 1 FROM buero_personen p WHERE p.rolle = wer AND p.entfernt IS NULL) THEN
    RAISE EXCEPTION '% gehört nicht zum Büro.', wer;
  END IF;
  INSERT INTO buero_betreuung (betreute_id, betreuer) VALUES (betreuter, wer) ON CONFLICT DO NOTHING;
END $$;
CREATE FUNCTION buero_zuordnung_aufheben(betreuter bigint, wer name) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM buero_verwaltung_pruefen();
  DELETE FROM buero_betreuung z WHERE z.betreute_id = betreuter AND z.betreuer = wer;
END $$;
CREATE FUNCTION buero_assistenz_setzen(assistent name, betreuer name) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM buero_verwaltung_pruefen();
  IF NOT EXISTS (SELECT 1 FROM buero_personen p WHERE p.rolle = betreuer AND p.art = 'betreuer' AND p.entfernt IS NULL) THEN
    RAISE EXCEPTION '% ist keine Betreuerin und kein Betreuer dieses Büros.', betreuer;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM buero_personen p WHERE p.rolle = assistent AND p.entfernt IS NULL) THEN
    RAISE EXCEPTION '% gehört nicht zum Büro.', assistent;
  END IF;
  INSERT INTO buero_assistenz AS z (assistent, betreuer) VALUES (assistent, betreuer) ON CONFLICT DO NOTHING;
END $$;
-- The wards a person sees, for re-sealing them when the person leaves; asked by the
-- administration, which keeps the assignments anyway.
CREATE FUNCTION buero_betreute_von(wer name) RETURNS SETOF bigint
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM buero_verwaltung_pruefen();
  RETURN QUERY SELECT DISTINCT buero_betreute_der_person(wer);
END $$;
-- Lets a person go: no more membership in this office (their logins elsewhere stay),
-- no assignment, no copy of the key, their sessions here ended; their name stays for
-- the audit trail. When they held the office key, a new generation is opened, which
-- `gruender` (when named, else any holder of the newest one) then founds. Returns the
-- newest generation opened.
CREATE FUNCTION buero_person_entfernen(wer name, gruender name) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  neueste int;
  offen int;
BEGIN
  PERFORM buero_verwaltung_pruefen();
  IF NOT EXISTS (SELECT 1 FROM buero_personen p WHERE p.rolle = wer AND p.entfernt IS NULL) THEN
    RAISE EXCEPTION '% gehört nicht zum Büro.', wer;
  END IF;
  LOCK TABLE buero_schluesselkopien IN SHARE ROW EXCLUSIVE MODE;
  SELECT max(generation) INTO neueste FROM buero_schluesselkopien;
  SELECT max(generation) INTO offen FROM buero_generationen;
  IF EXISTS (SELECT 1 FROM buero_schluesselkopien k WHERE k.rolle = wer) AND coalesce(offen, 0) <= neueste THEN
    INSERT INTO buero_generationen (generation, gruender) VALUES (neueste + 1, gruender);
    offen := neueste + 1;
  END IF;
  DELETE FROM buero_schluesselkopien k WHERE k.rolle = wer;
  DELETE FROM buero_betreuung z WHERE z.betreuer = wer;
  DELETE FROM buero_assistenz a WHERE a.assistent = wer OR a.betreuer = wer;
  UPDATE buero_personen p SET entfernt = now(), oeffentlicher_schluessel = NULL WHERE p.rolle = wer;
  EXECUTE format('REVOKE @GRUPPE@ FROM %I', wer);
  PERFORM pg_terminate_backend(a.pid) FROM pg_stat_activity a
    WHERE a.usename = wer AND a.datname = current_database() AND a.pid <> pg_backend_pid();
  RETURN greatest(coalesce(offen, 0), coalesce(neueste, 0));
END $$;
REVOKE ALL ON FUNCTION buero_verwaltung_pruefen(), buero_person_aufnehmen(name, text, text, text), buero_zuordnen(bigint, name),
  buero_zuordnung_aufheben(bigint, name), buero_assistenz_setzen(name, name), buero_betreute_von(name), buero_person_entfernen(name, name) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION buero_person_aufnehmen(name, text, text, text), buero_zuordnen(bigint, name),
  buero_zuordnung_aufheben(bigint, name), buero_assistenz_setzen(name, name), buero_betreute_von(name), buero_person_entfernen(name, name) TO @VERWALTUNG@;

-- Each person leaves their own public key; copies of the office key sealed for it
-- are given by someone who holds that generation, only where that person has none
-- (nobody's copy is overwritten). The office's very first copy is its founder's own;
-- a new generation only once the administration opened it, founded by a holder of
-- the newest one for themselves.
CREATE FUNCTION buero_schluessel_hinterlegen(k bytea) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DELETE FROM buero_schluesselkopien WHERE rolle = session_user;
  UPDATE buero_personen SET oeffentlicher_schluessel = k WHERE rolle = session_user AND entfernt IS NULL;
$$;
CREATE FUNCTION buero_schluessel_weitergeben(wer name, gen int, kopie bytea) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  neueste int;
  offen int;
BEGIN
  LOCK TABLE buero_schluesselkopien IN SHARE ROW EXCLUSIVE MODE;
  SELECT max(generation) INTO neueste FROM buero_schluesselkopien;
  SELECT max(generation) INTO offen FROM buero_generationen;
  IF NOT EXISTS (SELECT 1 FROM buero_personen p WHERE p.rolle = session_user AND p.entfernt IS NULL) THEN
    RAISE EXCEPTION 'Nur wer zum Büro gehört, kann den Büroschlüssel weitergeben.';
  ELSIF neueste IS NULL THEN
    IF gen <> 1 OR wer <> session_user THEN
      RAISE EXCEPTION 'Nur wer den Büroschlüssel hat, kann ihn weitergeben.';
    END IF;
  ELSIF gen = neueste + 1 THEN
    IF coalesce(offen, 0) < gen THEN
      RAISE EXCEPTION 'Eine neue Generation des Büroschlüssels entsteht nur, wenn die Verwaltung eine Person entfernt.';
    END IF;
    IF wer <> session_user OR NOT EXISTS (SELECT 1 FROM buero_schluesselkopien WHERE rolle = session_user AND generation = neueste)
       OR session_user <> coalesce((SELECT g.gruender FROM buero_generationen g WHERE g.generation = gen), session_user) THEN
      RAISE EXCEPTION 'Nur wer den Büroschlüssel hat, kann ihn weitergeben.';
    END IF;
  ELSIF NOT EXISTS (SELECT 1 FROM buero_schluesselkopien WHERE rolle = session_user AND generation = gen) THEN
    RAISE EXCEPTION 'Nur wer den Büroschlüssel hat, kann ihn weitergeben.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM buero_personen WHERE rolle = wer AND oeffentlicher_schluessel IS NOT NULL AND entfernt IS NULL) THEN
    RAISE EXCEPTION '% hat noch keinen öffentlichen Schlüssel hinterlegt.', wer;
  END IF;
  INSERT INTO buero_schluesselkopien (rolle, generation, kopie) VALUES (wer, gen, kopie)
    ON CONFLICT (rolle, generation) DO NOTHING;
END $$;
REVOKE ALL ON FUNCTION buero_schluessel_hinterlegen(bytea), buero_schluessel_weitergeben(name, int, bytea) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION buero_schluessel_hinterlegen(bytea), buero_schluessel_weitergeben(name, int, bytea) TO @GRUPPE@;

-- The row's version and its last writer are the server's, whatever a client sends.
CREATE FUNCTION buero_zeile_vorher() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    NEW.kv_version := 1;
    NEW.kv_besitzer := session_user;
  ELSE
    NEW.kv_version := OLD.kv_version + 1;
    NEW.kv_besitzer := OLD.kv_besitzer;
  END IF;
  NEW.kv_geaendert_von := session_user;
  NEW.kv_geaendert_am := clock_timestamp();
  RETURN NEW;
END $$;

-- A ward's key is never used twice: a ward entered under the key of one that was
-- deleted would be given its audit trail (and whatever still names it). A key in
-- use is left to the insert's own handling of the conflict.
CREATE FUNCTION buero_betreuter_vorher() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  b bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
  da boolean;
BEGIN
  IF EXISTS (SELECT 1 FROM buero_protokoll p WHERE p.betreute_id = b) THEN
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I WHERE %I = $1)', TG_TABLE_NAME, TG_ARGV[0]) INTO da USING b;
    IF NOT da THEN
      RAISE EXCEPTION 'Die Nummer % eines Betreuten war schon vergeben und wird nicht noch einmal verwendet.', b;
    END IF;
  END IF;
  RETURN NEW;
END $$;
-- A new ward belongs to the guardian who entered it, or to the guardians of the
-- assistant who did: written after the row is stored, so that an insert that stored
-- nothing (a key taken, a conflict, an upsert that updated) gives nobody anything.
CREATE FUNCTION buero_neuer_betreuter() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  b bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
BEGIN
  INSERT INTO buero_betreuung (betreute_id, betreuer)
    SELECT b, p.rolle FROM buero_personen p WHERE p.rolle = session_user AND p.art = 'betreuer' AND p.entfernt IS NULL
    UNION SELECT b, a.betreuer FROM buero_assistenz a WHERE a.assistent = session_user
  ON CONFLICT DO NOTHING;
  RETURN NULL;
END $$;
-- A deleted ward's assignments go with it.
CREATE FUNCTION buero_betreuter_geloescht() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  DELETE FROM buero_betreuung WHERE betreute_id = (to_jsonb(OLD) ->> TG_ARGV[0])::bigint;
  RETURN NULL;
END $$;

-- The audit trail and the notice to the other programs. Arguments: the key field,
-- then the sensitive fields, which appear only as 'geändert' (and, for a row of
-- another table's row, that link). A change records the fields that changed, an
-- insert or deletion the fields that hold a value.
CREATE FUNCTION buero_protokolliere() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  verwaltung text[] := ARRAY['kv_version', 'kv_besitzer', 'kv_geaendert_von', 'kv_geaendert_am', 'kv_betreute_id'];
  zeile jsonb := to_jsonb(CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END);
  alt jsonb;
  neu jsonb;
  i int;
  betreuter bigint := (zeile ->> 'kv_betreute_id')::bigint;
  verweis text[];
BEGIN
  -- A row of another table's row ("@field@table@key") is recorded under that row's ward.
  FOR i IN 1 .. TG_NARGS - 1 LOOP
    CONTINUE WHEN left(TG_ARGV[i], 1) <> '@';
    verweis := string_to_array(substr(TG_ARGV[i], 2), '@');
    EXECUTE format('SELECT kv_betreute_id FROM %I WHERE %I = $1', verweis[2], verweis[3])
      INTO betreuter USING (zeile ->> verweis[1])::bigint;
  END LOOP;
  IF TG_OP <> 'INSERT' THEN alt := to_jsonb(OLD) - verwaltung; END IF;
  IF TG_OP <> 'DELETE' THEN neu := to_jsonb(NEW) - verwaltung; END IF;
  IF TG_OP = 'UPDATE' THEN
    SELECT coalesce(jsonb_object_agg(a.key, a.value), '{}') INTO alt
      FROM jsonb_each(to_jsonb(OLD) - verwaltung) a WHERE (neu -> a.key) IS DISTINCT FROM a.value;
    SELECT coalesce(jsonb_object_agg(n.key, n.value), '{}') INTO neu
      FROM jsonb_each(to_jsonb(NEW) - verwaltung) n WHERE (to_jsonb(OLD) -> n.key) IS DISTINCT FROM n.value;
  ELSE
    alt := jsonb_strip_nulls(alt);
    neu := jsonb_strip_nulls(neu);
  END IF;
  FOR i IN 1 .. TG_NARGS - 1 LOOP
    IF alt ? TG_ARGV[i] THEN alt := jsonb_set(alt, ARRAY[TG_ARGV[i]], '"geändert"'); END IF;
    IF neu ? TG_ARGV[i] THEN neu := jsonb_set(neu, ARRAY[TG_ARGV[i]], '"geändert"'); END IF;
  END LOOP;
  INSERT INTO buero_protokoll (tabelle, satz, betreute_id, art, alt, neu)
  VALUES (TG_TABLE_NAME, (zeile ->> TG_ARGV[0])::bigint, betreuter, TG_OP, alt, neu);
  -- Only the table: every listener hears it, whatever rows it may see. Each program
  -- reads what changed through its own rows.
  PERFORM pg_notify('kuravio_aenderung', TG_TABLE_NAME);
  RETURN NULL;
END $$;
)SQL";

// The keys of new rows. A counter would tell every member how many rows the others
// enter (its value, or the step between two of one's own keys), and a key pushed to
// its end would stop everyone's new rows; so the server draws each key at random
// from those never given in that table (nor named by a row, the trail or an
// assignment), notes whom it gave it to, and a row is stored only under a key the
// server gave its writer, or in the move of a data folder into the empty office. A
// key once stored never changes. Nobody of the office reads the notes. The audit
// trail's own numbering counts everyone's changes: its members read it without it.
const char *const SCHLUESSEL = R"SQL(
CREATE TABLE IF NOT EXISTS buero_schluessel (
  tabelle text NOT NULL,
  schluessel bigint NOT NULL,
  rolle name NOT NULL,
  PRIMARY KEY (tabelle, schluessel));
CREATE TABLE IF NOT EXISTS buero_uebernahme (
  rolle name NOT NULL,
  transaktion xid8 NOT NULL,
  PRIMARY KEY (rolle, transaktion));
CREATE INDEX IF NOT EXISTS buero_protokoll_satz ON buero_protokoll (tabelle, satz);
REVOKE SELECT ON buero_protokoll FROM @GRUPPE@;
GRANT SELECT (tabelle, satz, betreute_id, person, zeit, art, alt, neu) ON buero_protokoll TO @GRUPPE@;

CREATE OR REPLACE FUNCTION buero_neuer_schluessel(ziel text, spalte text) RETURNS bigint
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  k bigint;
  da boolean;
BEGIN
  IF (SELECT count(*) FROM pg_attribute a
      WHERE a.attrelid = to_regclass(format('public.%I', ziel)) AND a.attname IN (spalte, 'kv_version') AND a.attnum > 0
        AND NOT a.attisdropped) <> 2 THEN
    RAISE EXCEPTION 'Die Tabelle % gibt es in der Bürodatenbank nicht.', ziel;
  END IF;
  LOOP
    -- Nine digits: room below for the keys a program gives itself (an overview's rows)
    -- and above for those a data folder gives once it is kept apart again.
    k := 100000000 + ('x' || substr(md5(gen_random_uuid()::text), 1, 15))::bit(60)::bigint % 900000000;
    CONTINUE WHEN EXISTS (SELECT 1 FROM buero_protokoll p WHERE p.tabelle = ziel AND p.satz = k)
               OR EXISTS (SELECT 1 FROM buero_betreuung z WHERE z.betreute_id = k);
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I WHERE %I = $1)', ziel, spalte) INTO da USING k;
    CONTINUE WHEN da;
    INSERT INTO buero_schluessel (tabelle, schluessel, rolle) VALUES (ziel, k, session_user) ON CONFLICT DO NOTHING;
    IF FOUND THEN
      RETURN k;
    END IF;
  END LOOP;
END $$;
-- Fires first of a table's triggers (they fire in the order of their names), so that
-- no other check tells anything about a key not given to the writer. Arguments: the
-- key field, and 'eigene' where the program numbers rows itself (below the drawn keys).
CREATE OR REPLACE FUNCTION buero_schluessel_pruefen() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  k bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
BEGIN
  IF TG_OP = 'UPDATE' THEN
    IF k IS DISTINCT FROM (to_jsonb(OLD) ->> TG_ARGV[0])::bigint THEN
      RAISE EXCEPTION 'Die Nummer eines gespeicherten Eintrags lässt sich nicht ändern.';
    END IF;
    RETURN NEW;
  END IF;
  IF EXISTS (SELECT 1 FROM buero_schluessel s WHERE s.tabelle = TG_TABLE_NAME AND s.schluessel = k AND s.rolle = session_user)
     OR (SELECT r.rolsuper FROM pg_roles r WHERE r.rolname = session_user) THEN
    RETURN NEW;
  END IF;
  IF k IS NOT NULL AND EXISTS (SELECT 1 FROM buero_uebernahme u WHERE u.rolle = session_user AND u.transaktion = pg_current_xact_id()) THEN
    INSERT INTO buero_schluessel (tabelle, schluessel, rolle) VALUES (TG_TABLE_NAME, k, session_user) ON CONFLICT DO NOTHING;
    IF FOUND THEN
      RETURN NEW;
    END IF;
  END IF;
  IF TG_NARGS > 1 AND TG_ARGV[1] = 'eigene' THEN
    IF k BETWEEN 1 AND 99999999 THEN
      RETURN NEW;
    END IF;
    RAISE EXCEPTION 'Die Nummer % hat die Bürodatenbank nicht vergeben. Selbst vergebene Nummern liegen zwischen 1 und 99999999.', k;
  END IF;
  RAISE EXCEPTION 'Die Nummer % hat die Bürodatenbank nicht vergeben. Neue Einträge bekommen ihre Nummer von der Bürodatenbank.', k;
END $$;
-- The move of a data folder in, with the folder's own keys: only into an office
-- without any row, for this transaction of this person.
CREATE OR REPLACE FUNCTION buero_uebernahme_beginnen() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  r record;
  voll boolean;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM buero_personen p WHERE p.rolle = session_user AND p.entfernt IS NULL) THEN
    RAISE EXCEPTION 'Einen Datenordner überträgt nur, wer zum Büro gehört.';
  END IF;
  FOR r IN SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind = 'r'
             AND EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attname = 'kv_version') LOOP
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I)', r.relname) INTO voll;
    IF voll THEN
      RAISE EXCEPTION 'Die Bürodatenbank ist nicht leer; ein Datenordner wird nur in eine leere Bürodatenbank übertragen. Es wurde nichts übertragen.';
    END IF;
  END LOOP;
  INSERT INTO buero_uebernahme (rolle, transaktion) VALUES (session_user, pg_current_xact_id()) ON CONFLICT DO NOTHING;
END $$;
-- The first of these tables holding a row the caller sees (or NULL): with the
-- caller's rights, so that it tells nothing of rows of others.
CREATE OR REPLACE FUNCTION buero_erste_volle_tabelle(tabellen text[]) RETURNS text
LANGUAGE plpgsql SECURITY INVOKER SET search_path = public, pg_temp AS $$
DECLARE
  t text;
  voll boolean;
BEGIN
  FOREACH t IN ARRAY tabellen LOOP
    CONTINUE WHEN NOT EXISTS (SELECT 1 FROM information_schema.columns c
                              WHERE c.table_schema = 'public' AND c.table_name = t AND c.column_name = 'kv_version');
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I)', t) INTO voll;
    IF voll THEN RETURN t; END IF;
  END LOOP;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION buero_neuer_schluessel(text, text), buero_schluessel_pruefen(), buero_uebernahme_beginnen(),
  buero_erste_volle_tabelle(text[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION buero_neuer_schluessel(text, text), buero_uebernahme_beginnen(), buero_erste_volle_tabelle(text[]) TO @GRUPPE@;

-- The server's statistics and sizes of the tables count every row, also those of
-- others: they are for its superuser only. (The planner's estimates stay visible.)
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.oid::regprocedure AS f FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
           WHERE n.nspname = 'pg_catalog'
             AND (p.proname ~ '^pg_stat_get_(xact_)?(numscans|tuples_|live_tuples|dead_tuples|mod_since_analyze|ins_since_vacuum|blocks_|last_|vacuum_count|autovacuum_count|analyze_count|autoanalyze_count)'
                  OR p.proname ~ '^pg_stat_get_db_(tuples_|blocks_|xact_)'
                  OR p.proname IN ('pg_relation_size', 'pg_table_size', 'pg_indexes_size', 'pg_total_relation_size')) LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', r.f);
  END LOOP;
  IF has_table_privilege('public', 'pg_catalog.pg_class', 'SELECT') THEN
    REVOKE SELECT ON pg_catalog.pg_class FROM PUBLIC;
    EXECUTE (SELECT format('GRANT SELECT (%s) ON pg_catalog.pg_class TO PUBLIC', string_agg(quote_ident(a.attname), ', '))
             FROM pg_attribute a WHERE a.attrelid = 'pg_catalog.pg_class'::regclass AND a.attnum > 0 AND NOT a.attisdropped
               AND a.attname NOT IN ('reltuples', 'relpages', 'relallvisible'));
  END IF;
END $$;
)SQL";

// Every data table's key as the server gives it; also for tables of an office set up
// before keys were drawn (whose keys came from a counter, dropped here).
const char *const UMSTELLUNG = R"SQL(
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid
           JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind = 'r' AND a.attidentity <> ''
             AND EXISTS (SELECT 1 FROM pg_attribute v WHERE v.attrelid = c.oid AND v.attname = 'kv_version') LOOP
    EXECUTE format('ALTER TABLE %I ALTER COLUMN %I DROP IDENTITY', r.relname, r.attname);
    EXECUTE format('ALTER TABLE %I ALTER COLUMN %I SET DEFAULT buero_neuer_schluessel(%L, %L)', r.relname, r.attname, r.relname, r.attname);
    EXECUTE format('DROP TRIGGER IF EXISTS kv_zaehler ON %I', r.relname);
    EXECUTE format('CREATE OR REPLACE TRIGGER kv_eingang BEFORE INSERT OR UPDATE ON %I FOR EACH ROW EXECUTE FUNCTION buero_schluessel_pruefen(%L)',
                   r.relname, r.attname);
  END LOOP;
END $$;
DROP FUNCTION IF EXISTS buero_zaehler_mitziehen();
DROP FUNCTION IF EXISTS buero_schluessel_nachziehen();
DROP FUNCTION IF EXISTS buero_zaehler_vor(text, text, bigint);
)SQL";

// A sensitive value written sealed under an older generation of the office key than
// the newest is refused: a program that still holds the key of before a person left
// would otherwise seal new values under a key that person knows. Arguments: the
// sensitive fields; a field left as it was is not looked at.
const char *const GENERATIONSPRUEFUNG = R"SQL(
CREATE OR REPLACE FUNCTION buero_generation_pruefen() RETURNS trigger LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
  neu jsonb := to_jsonb(NEW);
  alt jsonb;
  neueste int := (SELECT max(generation) FROM buero_schluesselkopien);
  i int;
  g int;
BEGIN
  IF TG_OP = 'UPDATE' THEN alt := to_jsonb(OLD); END IF;
  FOR i IN 0 .. TG_NARGS - 1 LOOP
    CONTINUE WHEN alt IS NOT NULL AND (alt -> TG_ARGV[i]) IS NOT DISTINCT FROM (neu -> TG_ARGV[i]);
    g := substring(neu ->> TG_ARGV[i] FROM '^BUERO:v([0-9]{1,9}):')::int;
    IF g < neueste THEN
      RAISE EXCEPTION 'Der Büroschlüssel wurde erneuert. Bitte melden Sie sich neu an, bevor Sie Bank- oder Zugangsdaten speichern.';
    END IF;
  END LOOP;
  RETURN NEW;
END $$;
)SQL";

// Run after every table exists: tables, their sequences and the functions go to the
// owner nobody logs in as and nobody is given, so that nobody of the office (nor an
// administrator who is not the server's superuser) has an owner's rights over the
// rows, and the row rules bind the owner too. The owner's functions that must see
// every row (is the office empty, the next keys, a ward's key used before) and the
// audit trail's writing get rules of their own.
const char *const HAERTUNG = R"SQL(
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT c.oid::regclass AS tabelle, c.relrowsecurity AS regeln,
                  EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attname = 'kv_version') AS daten
           FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind = 'r' LOOP
    EXECUTE format('ALTER TABLE %s OWNER TO @EIGENTUEMER@', r.tabelle);
    IF r.regeln THEN
      EXECUTE format('ALTER TABLE %s FORCE ROW LEVEL SECURITY', r.tabelle);
    END IF;
    IF r.daten AND NOT EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = r.tabelle AND p.polname = 'eigentuemer') THEN
      EXECUTE format('CREATE POLICY eigentuemer ON %s FOR SELECT TO @EIGENTUEMER@ USING (true)', r.tabelle);
    END IF;
  END LOOP;
  IF NOT EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = 'buero_protokoll'::regclass AND p.polname = 'eintragen') THEN
    CREATE POLICY eintragen ON buero_protokoll FOR INSERT TO @EIGENTUEMER@ WITH CHECK (true);
    CREATE POLICY eigentuemer ON buero_protokoll FOR SELECT TO @EIGENTUEMER@ USING (true);
  END IF;
  FOR r IN SELECT p.oid::regprocedure AS funktion FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
           WHERE n.nspname = 'public' LOOP
    EXECUTE format('ALTER FUNCTION %s OWNER TO @EIGENTUEMER@', r.funktion);
  END LOOP;
END $$;
)SQL";

// An office set up by an earlier version, whose roles were shared by every office of
// the server, moved into a fresh schema of this office's own roles: its old schema is
// renamed kuravio_alt beforehand, every row goes over as it was (versions, writers,
// trail, assignments, keys), unfired by triggers; a table or a filled column this
// version does not know stops it all. The people get this office's group, the old
// administrators without CREATEROLE its administration; then the old schema goes.
const char *const ALTES_BUERO_UEBERNEHMEN = R"SQL(
SET LOCAL session_replication_role = replica;
DO $$
DECLARE
  r record;
  s record;
  spalten text;
  voll boolean;
BEGIN
  FOR r IN SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'kuravio_alt' AND c.relkind = 'r' ORDER BY c.relname LOOP
    IF to_regclass(format('public.%I', r.relname)) IS NULL THEN
      EXECUTE format('SELECT EXISTS (SELECT 1 FROM kuravio_alt.%I)', r.relname) INTO voll;
      IF voll THEN
        RAISE EXCEPTION 'Die Tabelle % der früheren Bürodatenbank kennt diese Version nicht. Es wurde nichts umgestellt.', r.relname;
      END IF;
      CONTINUE;
    END IF;
    FOR s IN SELECT a.attname FROM pg_attribute a
             WHERE a.attrelid = format('kuravio_alt.%I', r.relname)::regclass AND a.attnum > 0 AND NOT a.attisdropped
               AND NOT EXISTS (SELECT 1 FROM pg_attribute b WHERE b.attrelid = format('public.%I', r.relname)::regclass
                               AND b.attname = a.attname AND b.attnum > 0 AND NOT b.attisdropped) LOOP
      EXECUTE format('SELECT EXISTS (SELECT 1 FROM kuravio_alt.%I WHERE %I IS NOT NULL)', r.relname, s.attname) INTO voll;
      IF voll THEN
        RAISE EXCEPTION 'Die Spalte % der Tabelle % der früheren Bürodatenbank kennt diese Version nicht. Es wurde nichts umgestellt.',
          s.attname, r.relname;
      END IF;
    END LOOP;
    SELECT string_agg(quote_ident(a.attname), ', ') INTO spalten FROM pg_attribute a
      WHERE a.attrelid = format('public.%I', r.relname)::regclass AND a.attnum > 0 AND NOT a.attisdropped AND a.attgenerated = ''
        AND EXISTS (SELECT 1 FROM pg_attribute b WHERE b.attrelid = format('kuravio_alt.%I', r.relname)::regclass
                    AND b.attname = a.attname AND b.attnum > 0 AND NOT b.attisdropped);
    IF spalten IS NOT NULL THEN
      EXECUTE format('INSERT INTO public.%I (%s) SELECT %s FROM kuravio_alt.%I', r.relname, spalten, spalten, r.relname);
    END IF;
  END LOOP;
  PERFORM setval(pg_get_serial_sequence('buero_protokoll', 'id'), coalesce((SELECT max(id) FROM buero_protokoll), 0) + 1, false);
  INSERT INTO buero_generationen (generation)
    SELECT DISTINCT k.generation FROM buero_schluesselkopien k WHERE k.generation > 1 ON CONFLICT DO NOTHING;
  FOR r IN SELECT p.rolle FROM buero_personen p JOIN pg_roles g ON g.rolname = p.rolle WHERE p.entfernt IS NULL LOOP
    EXECUTE format('GRANT @GRUPPE@ TO %I', r.rolle);
  END LOOP;
  FOR r IN SELECT m.rolname FROM pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid JOIN pg_roles m ON m.oid = a.member
           WHERE g.rolname = 'kuravio_verwaltung' AND NOT m.rolsuper AND NOT m.rolcreaterole LOOP
    EXECUTE format('GRANT @VERWALTUNG@ TO %I', r.rolname);
  END LOOP;
END $$;
SET LOCAL session_replication_role = origin;
DROP SCHEMA kuravio_alt CASCADE;
)SQL";

// The names of the office's roles: the database's number makes them its own.
struct Rollennamen {
    QString gruppe, eigentuemer, verwaltung;
};

Rollennamen rollennamen(PgVerbindung &v) {
    const QString nummer =
        v.ausfuehren(QStringLiteral("SELECT oid FROM pg_database WHERE datname = current_database()")).text(0, 0);
    const QString basis = QStringLiteral("kuravio_%1_").arg(nummer);
    return {basis + QStringLiteral("buero"), basis + QStringLiteral("eigentuemer"), basis + QStringLiteral("verwaltung")};
}

QString mitRollen(QString sql, const Rollennamen &n) {
    return sql.replace(QStringLiteral("@GRUPPE@"), n.gruppe)
        .replace(QStringLiteral("@EIGENTUEMER@"), n.eigentuemer)
        .replace(QStringLiteral("@VERWALTUNG@"), n.verwaltung);
}

QString literal(const QString &s) { return "'" + QString(s).replace('\'', QStringLiteral("''")) + "'"; }

// Which keys a new row may bring: only one the server drew for its writer, or, where
// the program numbers the rows itself (a key field that is no auto-increment), a
// small one of its own. Replaced where it is.
QString eingangSql(const PgVerbindung &v, const Tabelle &t) {
    const int k = t.feldIndex(t.schluessel);
    const bool eigene = k >= 0 && t.felder[k].type != FieldType::AutoInc;
    return QStringLiteral("CREATE OR REPLACE TRIGGER kv_eingang BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                          "EXECUTE FUNCTION buero_schluessel_pruefen(%2%3);\n")
        .arg(v.name(t.sqlName()), literal(t.schluessel), eigene ? QStringLiteral(", 'eigene'") : QString());
}

// The audit trail's trigger; replaced where it is, as the rows it follows may change.
QString protokollSql(const PgVerbindung &v, const Tabelle &t, const QStringList &vorhanden) {
    QStringList argumente{literal(t.schluessel)};
    for (const QString &s : t.sensibel)
        argumente << literal(s);
    if (!t.verweis.isEmpty() && vorhanden.contains(t.ueber))
        argumente << literal(QStringList{QString(), t.verweis, t.ueber, t.ueberSchluessel}.join(QLatin1Char('@')));
    return QStringLiteral("CREATE OR REPLACE TRIGGER kv_protokoll AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW "
                          "EXECUTE FUNCTION buero_protokolliere(%2);\n")
        .arg(v.name(t.sqlName()), argumente.join(", "));
}

QString tabellenSql(const PgVerbindung &v, const Tabelle &t, const QStringList &vorhanden) {
    const QString name = v.name(t.sqlName());
    QStringList spalten;
    for (const FieldDef &f : t.felder) {
        QString s = v.name(f.name) + " " + sqlTyp(f);
        if (f.name == t.schluessel)
            s += QStringLiteral(" PRIMARY KEY DEFAULT buero_neuer_schluessel(%1, %2)").arg(literal(t.sqlName()), literal(f.name));
        spalten << s;
    }
    spalten << "kv_version bigint NOT NULL" << "kv_besitzer name NOT NULL" << "kv_geaendert_von name NOT NULL"
            << "kv_geaendert_am timestamptz NOT NULL";
    if (!t.betreuter.isEmpty())
        spalten << QStringLiteral("kv_betreute_id bigint GENERATED ALWAYS AS (%1::bigint) STORED").arg(v.name(t.betreuter));
    QString sql = QStringLiteral("CREATE TABLE %1 (%2);\n").arg(name, spalten.join(", "));
    if (!t.betreuter.isEmpty())
        sql += QStringLiteral("CREATE INDEX ON %1 (kv_betreute_id);\n").arg(name);
    if (!t.verweis.isEmpty())
        sql += QStringLiteral("CREATE INDEX ON %1 (%2);\n").arg(name, v.name(t.verweis));
    // The programs ask for the rows changed since they last looked.
    sql += QStringLiteral("CREATE INDEX ON %1 (kv_geaendert_am);\n").arg(name);
    sql += QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY;\n"
                          "GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO @GRUPPE@;\n"
                          "CREATE TRIGGER kv_vorher BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION buero_zeile_vorher();\n")
               .arg(name);
    sql += eingangSql(v, t);
    sql += protokollSql(v, t, vorhanden);
    if (t.betreuter == t.schluessel) {
        // The ward table: the assignment of a new ward is written once its row is stored;
        // a deleted ward takes its assignments along; a deleted ward's key stays unused.
        sql += QStringLiteral("CREATE TRIGGER kv_neu_vorher BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION buero_betreuter_vorher(%2);\n"
                              "CREATE TRIGGER kv_neu AFTER INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION buero_neuer_betreuter(%2);\n"
                              "CREATE TRIGGER kv_weg AFTER DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION buero_betreuter_geloescht(%2);\n")
                   .arg(name, literal(t.schluessel));
    }
    return sql;
}

// Who sees a table's rows. A row of a ward: whoever the ward is assigned to (the
// ward's own row also its writer while it is being entered, before its assignment is
// written: a row of version 1 whose ward has no trail this person can see). A row of
// another table's row (a booking's receipt): whoever sees that row. A row of neither
// (own categories): the writer and the people working with them. A row whose ward or
// booking is not named: its writer. `vorhanden`: the tables made.
QString regelnSql(const PgVerbindung &v, const Tabelle &t, const QStringList &vorhanden) {
    QString sichtbar;
    if (t.betreuter == t.schluessel) {
        sichtbar = QStringLiteral("kv_betreute_id IN (SELECT buero_meine_betreuten()) "
                                  "OR (kv_besitzer = session_user AND kv_version = 1 "
                                  "AND NOT EXISTS (SELECT 1 FROM buero_protokoll p WHERE p.betreute_id = kv_betreute_id))");
    } else if (!t.betreuter.isEmpty()) {
        sichtbar = QStringLiteral("CASE WHEN kv_betreute_id IS NULL THEN kv_besitzer = session_user "
                                  "ELSE kv_betreute_id IN (SELECT buero_meine_betreuten()) END");
    } else if (!t.verweis.isEmpty() && vorhanden.contains(t.ueber)) {
        sichtbar = QStringLiteral("CASE WHEN %1 IS NULL THEN kv_besitzer = session_user "
                                  "ELSE %1 IN (SELECT e.%2 FROM %3 e) END")
                       .arg(v.name(t.verweis), v.name(t.ueberSchluessel), v.name(t.ueber));
    } else if (!t.verweis.isEmpty()) {
        sichtbar = QStringLiteral("kv_besitzer = session_user");
    } else {
        sichtbar = QStringLiteral("kv_besitzer IN (SELECT buero_mein_team())");
    }
    return QStringLiteral("DROP POLICY IF EXISTS sichtbar ON %1;\n"
                          "CREATE POLICY sichtbar ON %1 TO @GRUPPE@ USING (%2) WITH CHECK (%2);\n")
        .arg(v.name(t.sqlName()), sichtbar);
}

QString generationsSql(const PgVerbindung &v, const Tabelle &t) {
    QStringList felder;
    for (const QString &s : t.sensibel)
        felder << literal(s);
    return QStringLiteral("CREATE TRIGGER kv_generation BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                          "EXECUTE FUNCTION buero_generation_pruefen(%2);\n")
        .arg(v.name(t.sqlName()), felder.join(QStringLiteral(", ")));
}

} // namespace

int Tabelle::feldIndex(const QString &name) const {
    for (int i = 0; i < felder.size(); ++i)
        if (felder[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Tabelle tabelleFuer(const QString &dataset, const QList<FieldDef> &felder) {
    Tabelle t;
    t.dataset = dataset;
    t.felder = felder;
    for (const FieldDef &f : felder)
        if (f.type == FieldType::AutoInc) {
            t.schluessel = f.name;
            break;
        }
    if (t.schluessel.isEmpty())
        for (const FieldDef &f : felder)
            if (isIntegerType(f.type)) {
                t.schluessel = f.name;
                break;
            }
    if (t.schluessel.isEmpty())
        throw AppError(QStringLiteral("%1 hat kein ganzzahliges Schlüsselfeld und kann nicht in die Bürodatenbank.").arg(dataset));
    // A name may carry trailing blanks in an older layout (the overview's).
    const auto feldNamens = [&](const char *name) -> int {
        for (int i = 0; i < felder.size(); ++i)
            if (felder[i].name.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0 && isIntegerType(felder[i].type))
                return i;
        return -1;
    };
    for (const char *kandidat : {"BetreuteID", "RechnungID"})
        if (const int i = feldNamens(kandidat); i >= 0) {
            t.betreuter = felder[i].name;
            break;
        }
    // A booking's receipts, assignment and bank references belong to the booking's ward;
    // an account's bank to the account's.
    if (const int i = feldNamens("BuchungID"); t.betreuter.isEmpty() && i >= 0 && felder[i].name != t.schluessel) {
        t.verweis = felder[i].name;
        t.ueber = QStringLiteral("cdsbuchgprotok");
        t.ueberSchluessel = QStringLiteral("ID");
    } else if (const int k = feldNamens("KontoID"); t.betreuter.isEmpty() && k >= 0 && felder[k].name != t.schluessel) {
        t.verweis = felder[k].name;
        t.ueber = QStringLiteral("cdskonten");
        t.ueberSchluessel = QStringLiteral("KontoID");
    }
    for (const FieldDef &f : felder)
        if (IstSensiblesFeldName(dataset, f.name))
            t.sensibel << f.name;
    return t;
}

namespace {

// The tables of `tabellen` that are not there yet, with their rules; `alle`: every
// table of the program, for the rows that follow another table's row.
void legeTabellenAn(PgVerbindung &verwalter, const Rollennamen &n, const QList<Tabelle> &tabellen, const QStringList &alle) {
    for (const Tabelle &t : tabellen)
        verwalter.skript(mitRollen(tabellenSql(verwalter, t, alle), n));
    for (const Tabelle &t : tabellen)
        verwalter.skript(mitRollen(regelnSql(verwalter, t, alle), n));
    for (const Tabelle &t : tabellen)
        if (!t.sensibel.isEmpty())
            verwalter.skript(generationsSql(verwalter, t));
}

QStringList namenDer(const QList<Tabelle> &tabellen) {
    QStringList aus;
    for (const Tabelle &t : tabellen)
        aus << t.sqlName();
    return aus;
}

void baueSchema(PgVerbindung &verwalter, const Rollennamen &n, const QList<Tabelle> &tabellen) {
    verwalter.skript(mitRollen(QString::fromUtf8(GEMEINSAM), n));
    verwalter.skript(mitRollen(QString::fromUtf8(SCHLUESSEL), n));
    verwalter.skript(QString::fromUtf8(GENERATIONSPRUEFUNG));
    legeTabellenAn(verwalter, n, tabellen, namenDer(tabellen));
    verwalter.skript(mitRollen(QString::fromUtf8(HAERTUNG), n));
}

void setzeVerwaltung(PgVerbindung &verwalter, const Rollennamen &n, const QString &verwaltung) {
    if (verwaltung.isEmpty())
        return;
    // Whoever may create roles could give themselves the owner's role and lift every rule.
    const PgErgebnis r = verwalter.ausfuehren(QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = $1"), {verwaltung});
    if (r.zeilen() == 0)
        throw AppError(QStringLiteral("Die Rolle %1 gibt es auf dem Server nicht.").arg(verwaltung));
    if (r.text(0, 0) == QLatin1String("t"))
        throw AppError(QStringLiteral("%1 darf Rollen anlegen (CREATEROLE) und könnte sich damit jedes Recht im Büro geben. "
                                      "Bitte nehmen Sie für die Verwaltung eine Rolle ohne dieses Recht.")
                           .arg(verwaltung));
    verwalter.skript(QStringLiteral("GRANT %1 TO %2").arg(n.verwaltung, verwalter.name(verwaltung)));
}

} // namespace

void legeSchemaAn(PgVerbindung &verwalter, const QList<Tabelle> &tabellen, const QString &verwaltung) {
    PgTransaktion tx(verwalter);
    verwalter.skript(QString::fromUtf8(NUR_SUPERUSER));
    const Rollennamen n = rollennamen(verwalter);
    baueSchema(verwalter, n, tabellen);
    setzeVerwaltung(verwalter, n, verwaltung);
    tx.commit();
}

Einrichtung richteEin(PgVerbindung &verwalter, const QList<Tabelle> &tabellen, const QString &verwaltung) {
    {
        PgTransaktion tx(verwalter);
        verwalter.skript(QString::fromUtf8(NUR_SUPERUSER));
        const bool vorhanden =
            verwalter.ausfuehren(QStringLiteral("SELECT to_regclass('public.buero_personen') IS NOT NULL")).text(0, 0) == QLatin1String("t");
        tx.commit();
        if (!vorhanden) {
            legeSchemaAn(verwalter, tabellen, verwaltung);
            return Einrichtung::Neu;
        }
    }
    PgTransaktion tx(verwalter);
    const Rollennamen n = rollennamen(verwalter);
    const bool eigeneRollen =
        verwalter.ausfuehren(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = $1"), {n.gruppe}).zahl(0, 0) > 0;
    Einrichtung art = Einrichtung::Aktualisiert;
    if (!eigeneRollen) {
        // Set up by an earlier version: its rows move into this version's schema.
        if (verwalter.ausfuehren(QStringLiteral("SELECT to_regnamespace('kuravio_alt') IS NOT NULL")).text(0, 0) == QLatin1String("t"))
            throw AppError(QStringLiteral("In der Datenbank gibt es schon ein Schema kuravio_alt. Es wurde nichts umgestellt."));
        verwalter.skript(QStringLiteral("ALTER SCHEMA public RENAME TO kuravio_alt;\n"
                                        "CREATE SCHEMA public;\n"
                                        "ALTER SCHEMA public OWNER TO pg_database_owner;\n"));
        baueSchema(verwalter, n, tabellen);
        verwalter.skript(mitRollen(QString::fromUtf8(ALTES_BUERO_UEBERNEHMEN), n));
        art = Einrichtung::Umgestellt;
    } else {
        // The tables of datasets added since, and what has changed in the shared part.
        QList<Tabelle> fehlende;
        for (const Tabelle &t : tabellen)
            if (verwalter.ausfuehren(QStringLiteral("SELECT to_regclass($1) IS NULL"), {QStringLiteral("public.") + verwalter.name(t.sqlName())})
                    .text(0, 0) == QLatin1String("t"))
                fehlende << t;
        verwalter.skript(mitRollen(QString::fromUtf8(SCHLUESSEL), n));
        verwalter.skript(QString::fromUtf8(GENERATIONSPRUEFUNG));
        legeTabellenAn(verwalter, n, fehlende, namenDer(tabellen));
        // Who sees a table's rows, and under which ward its changes are recorded, as this version has it.
        for (const Tabelle &t : tabellen)
            if (!namenDer(fehlende).contains(t.sqlName())) {
                verwalter.skript(mitRollen(regelnSql(verwalter, t, namenDer(tabellen)), n));
                verwalter.skript(protokollSql(verwalter, t, namenDer(tabellen)));
            }
        verwalter.skript(QString::fromUtf8(UMSTELLUNG));
        for (const Tabelle &t : tabellen)
            verwalter.skript(eingangSql(verwalter, t));
        verwalter.skript(mitRollen(QString::fromUtf8(HAERTUNG), n));
    }
    setzeVerwaltung(verwalter, n, verwaltung);
    tx.commit();
    return art;
}

void legePersonAn(PgVerbindung &verwalter, const QString &rolle, PersonArt art, const QString &anzeigeName,
                  const QString &passwort) {
    nimmPersonAuf(verwalter, {rolle, art, anzeigeName, passwort, {}, {}});
}

void ordneBetreutenZu(PgVerbindung &verwalter, qint64 betreuteId, const QString &betreuer) {
    verwalter.ausfuehren(QStringLiteral("SELECT buero_zuordnen($1, $2)"), {betreuteId, betreuer});
}

void setzeAssistenz(PgVerbindung &verwalter, const QString &assistent, const QString &betreuer) {
    verwalter.ausfuehren(QStringLiteral("SELECT buero_assistenz_setzen($1, $2)"), {assistent, betreuer});
}

} // namespace buero
