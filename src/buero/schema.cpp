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

// What every office database has once: the group of the office's people, the people,
// who cares for which ward, the audit trail, and the functions the tables' triggers
// and policies use. A function that reads the assignments runs with the owner's
// rights and asks for the logged-in person (session_user) itself, so that nobody can
// ask it about someone else.
const char *const GEMEINSAM = R"SQL(
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kuravio_buero') THEN
    CREATE ROLE kuravio_buero NOLOGIN;
  END IF;
  -- The owner of the tables and functions, as whom nobody logs in; and the right to
  -- keep the list of people and who cares for whom, without any right on the rows.
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kuravio_eigentuemer') THEN
    CREATE ROLE kuravio_eigentuemer NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kuravio_verwaltung') THEN
    CREATE ROLE kuravio_verwaltung NOLOGIN;
  END IF;
END $$;
-- Nobody of the office creates objects: neither in the schema nor as temporary tables,
-- which could stand in for the tables the functions below read. Those functions also
-- search the temporary schema last.
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO kuravio_buero;
DO $$ BEGIN
  EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
END $$;

CREATE TABLE buero_personen (
  rolle name PRIMARY KEY,
  art text NOT NULL CHECK (art IN ('betreuer', 'assistenz')),
  anzeigename text NOT NULL,
  oeffentlicher_schluessel bytea,
  entfernt timestamptz);
-- Each person's copies of the office key, one per generation: a new generation is
-- made when a person who held the key leaves.
CREATE TABLE buero_schluesselkopien (
  rolle name NOT NULL REFERENCES buero_personen ON DELETE CASCADE,
  generation int NOT NULL CHECK (generation > 0),
  kopie bytea NOT NULL,
  PRIMARY KEY (rolle, generation));
CREATE TABLE buero_betreuung (
  betreute_id bigint NOT NULL,
  betreuer name NOT NULL REFERENCES buero_personen ON DELETE CASCADE,
  PRIMARY KEY (betreute_id, betreuer));
CREATE TABLE buero_assistenz (
  assistent name NOT NULL REFERENCES buero_personen ON DELETE CASCADE,
  betreuer name NOT NULL REFERENCES buero_personen ON DELETE CASCADE,
  PRIMARY KEY (assistent, betreuer));
GRANT SELECT ON buero_personen, buero_schluesselkopien TO kuravio_buero;
GRANT SELECT, INSERT, UPDATE, DELETE ON buero_betreuung, buero_assistenz TO kuravio_verwaltung;
GRANT SELECT, INSERT (rolle, art, anzeigename), UPDATE (art, anzeigename, entfernt, oeffentlicher_schluessel) ON buero_personen
  TO kuravio_verwaltung;
-- A public key is left by its person only (through the function below, which runs as
-- the owner): one put there by anyone else would receive the office key.
CREATE FUNCTION buero_personen_pruefen() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user <> 'kuravio_eigentuemer' AND NEW.oeffentlicher_schluessel IS NOT NULL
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
GRANT SELECT, DELETE ON buero_schluesselkopien TO kuravio_verwaltung;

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
GRANT EXECUTE ON FUNCTION buero_meine_betreuten() TO kuravio_buero;
-- For re-sealing what a leaving person could see: that person's wards, asked by
-- someone who sees every one of them (else nothing is told, not even which ones).
CREATE FUNCTION buero_betreute_von(wer name) RETURNS SETOF bigint
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM buero_betreute_der_person(wer) b
             WHERE b NOT IN (SELECT buero_betreute_der_person(session_user))) THEN
    RAISE EXCEPTION 'Nicht alle Betreuten, die % sehen kann, sind auch Ihnen zugeordnet.', wer;
  END IF;
  RETURN QUERY SELECT DISTINCT buero_betreute_der_person(wer);
END $$;
REVOKE ALL ON FUNCTION buero_betreute_von(name) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION buero_betreute_von(name) TO kuravio_buero;

ALTER TABLE buero_protokoll ENABLE ROW LEVEL SECURITY;
CREATE POLICY sichtbar ON buero_protokoll FOR SELECT TO kuravio_buero USING (
  CASE WHEN betreute_id IS NULL THEN person = session_user
       ELSE betreute_id IN (SELECT buero_meine_betreuten()) END);
GRANT SELECT ON buero_protokoll TO kuravio_buero;

-- Each person leaves a public key; copies of the office key sealed for it are given by
-- someone who has them (the very first copy of an office by anyone). A generation is
-- given only by whoever holds it; a new generation only by whoever holds the newest.
CREATE FUNCTION buero_schluessel_hinterlegen(k bytea) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DELETE FROM buero_schluesselkopien WHERE rolle = session_user;
  UPDATE buero_personen SET oeffentlicher_schluessel = k WHERE rolle = session_user AND entfernt IS NULL;
$$;
CREATE FUNCTION buero_schluessel_weitergeben(wer name, gen int, kopie bytea) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  neueste int;
BEGIN
  LOCK TABLE buero_schluesselkopien IN SHARE ROW EXCLUSIVE MODE;
  SELECT max(generation) INTO neueste FROM buero_schluesselkopien;
  IF NOT (neueste IS NULL AND gen = 1)
     AND NOT EXISTS (SELECT 1 FROM buero_schluesselkopien WHERE rolle = session_user
                     AND (generation = gen OR (gen = neueste + 1 AND generation = neueste))) THEN
    RAISE EXCEPTION 'Nur wer den Büroschlüssel hat, kann ihn weitergeben.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM buero_personen WHERE rolle = wer AND oeffentlicher_schluessel IS NOT NULL AND entfernt IS NULL) THEN
    RAISE EXCEPTION '% hat noch keinen öffentlichen Schlüssel hinterlegt.', wer;
  END IF;
  INSERT INTO buero_schluesselkopien (rolle, generation, kopie) VALUES (wer, gen, kopie)
    ON CONFLICT (rolle, generation) DO UPDATE SET kopie = EXCLUDED.kopie;
END $$;
REVOKE ALL ON FUNCTION buero_schluessel_hinterlegen(bytea), buero_schluessel_weitergeben(name, int, bytea) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION buero_schluessel_hinterlegen(bytea), buero_schluessel_weitergeben(name, int, bytea) TO kuravio_buero;

-- For the move of a data folder in: whether the data tables are empty for everyone
-- (the first one that is not, or NULL), and the keys the server gives next set past
-- the keys that came along.
CREATE FUNCTION buero_erste_volle_tabelle(tabellen text[]) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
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
CREATE FUNCTION buero_schluessel_nachziehen() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT c.relname, a.attname FROM pg_attribute a
           JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND a.attidentity <> '' AND c.relkind = 'r' LOOP
    EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), coalesce((SELECT max(%I) FROM %I), 0) + 1, false)',
                   r.relname, r.attname, r.attname, r.relname);
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION buero_erste_volle_tabelle(text[]), buero_schluessel_nachziehen() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION buero_erste_volle_tabelle(text[]), buero_schluessel_nachziehen() TO kuravio_buero;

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

-- A new ward belongs to the guardian who enters it, or to the guardians of the
-- assistant who does.
CREATE FUNCTION buero_neuer_betreuter() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  b bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
BEGIN
  INSERT INTO buero_betreuung (betreute_id, betreuer)
    SELECT b, p.rolle FROM buero_personen p WHERE p.rolle = session_user AND p.art = 'betreuer'
    UNION SELECT b, a.betreuer FROM buero_assistenz a WHERE a.assistent = session_user
  ON CONFLICT DO NOTHING;
  RETURN NEW;
END $$;

-- The audit trail and the notice to the other programs. Arguments: the key field,
-- then the sensitive fields, which appear only as 'geändert'. A change records the
-- fields that changed, an insert or deletion the fields that hold a value.
CREATE FUNCTION buero_protokolliere() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  verwaltung text[] := ARRAY['kv_version', 'kv_besitzer', 'kv_geaendert_von', 'kv_geaendert_am', 'kv_betreute_id'];
  zeile jsonb := to_jsonb(CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END);
  alt jsonb;
  neu jsonb;
  i int;
BEGIN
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
  VALUES (TG_TABLE_NAME, (zeile ->> TG_ARGV[0])::bigint, (zeile ->> 'kv_betreute_id')::bigint, TG_OP, alt, neu);
  -- Only the table: every listener hears it, whatever rows it may see. Each program
  -- reads what changed through its own rows.
  PERFORM pg_notify('kuravio_aenderung', TG_TABLE_NAME);
  RETURN NULL;
END $$;
)SQL";

// A sensitive value written sealed under an older generation of the office key than
// the newest is refused: a program that still holds the key of before a person left
// would otherwise seal new values under a key that person knows. Arguments: the
// sensitive fields; a field left as it was is not looked at.
const char *const GENERATIONSPRUEFUNG = R"SQL(
CREATE FUNCTION buero_generation_pruefen() RETURNS trigger LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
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
// owner nobody logs in as, so that the administrator who made them keeps no owner's
// rights over the rows, and the row rules bind the owner too. The owner's functions
// that must see every row (is the office empty, the next keys after a move in) and
// the audit trail's writing get rules of their own. The administrator keeps the right
// to keep the people and the assignments.
const char *const HAERTUNG = R"SQL(
DO $$
DECLARE
  r record;
BEGIN
  EXECUTE format('GRANT kuravio_eigentuemer TO %I', current_user);
  GRANT USAGE ON SCHEMA public TO kuravio_eigentuemer, kuravio_verwaltung;
  GRANT CREATE ON SCHEMA public TO kuravio_eigentuemer;
  FOR r IN SELECT c.oid::regclass AS tabelle, c.relrowsecurity AS regeln,
                  EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attname = 'kv_version') AS daten
           FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind = 'r' LOOP
    EXECUTE format('ALTER TABLE %s OWNER TO kuravio_eigentuemer', r.tabelle);
    IF r.regeln THEN
      EXECUTE format('ALTER TABLE %s FORCE ROW LEVEL SECURITY', r.tabelle);
    END IF;
    IF r.daten THEN
      EXECUTE format('CREATE POLICY eigentuemer ON %s FOR SELECT TO kuravio_eigentuemer USING (true)', r.tabelle);
    END IF;
  END LOOP;
  CREATE POLICY eintragen ON buero_protokoll FOR INSERT TO kuravio_eigentuemer WITH CHECK (true);
  FOR r IN SELECT p.oid::regprocedure AS funktion FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
           WHERE n.nspname = 'public' LOOP
    EXECUTE format('ALTER FUNCTION %s OWNER TO kuravio_eigentuemer', r.funktion);
  END LOOP;
  REVOKE CREATE ON SCHEMA public FROM kuravio_eigentuemer;
  EXECUTE format('REVOKE kuravio_eigentuemer FROM %I', current_user);
  EXECUTE format('GRANT kuravio_verwaltung TO %I', current_user);
END $$;
)SQL";

QString literal(const QString &s) { return "'" + QString(s).replace('\'', QStringLiteral("''")) + "'"; }

QString tabellenSql(const PgVerbindung &v, const Tabelle &t) {
    const QString name = v.name(t.sqlName());
    QStringList spalten;
    for (const FieldDef &f : t.felder) {
        QString s = v.name(f.name) + " " + sqlTyp(f);
        if (f.name == t.schluessel)
            s += " GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
        spalten << s;
    }
    spalten << "kv_version bigint NOT NULL" << "kv_besitzer name NOT NULL" << "kv_geaendert_von name NOT NULL"
            << "kv_geaendert_am timestamptz NOT NULL";
    QString sichtbar;
    if (t.betreuter.isEmpty()) {
        sichtbar = QStringLiteral("kv_besitzer = session_user");
    } else {
        spalten << QStringLiteral("kv_betreute_id bigint GENERATED ALWAYS AS (%1::bigint) STORED").arg(v.name(t.betreuter));
        // A record without a ward's key belongs to the one who wrote it.
        sichtbar = QStringLiteral("CASE WHEN kv_betreute_id IS NULL THEN kv_besitzer = session_user "
                                  "ELSE kv_betreute_id IN (SELECT buero_meine_betreuten()) END");
    }
    QString sql = QStringLiteral("CREATE TABLE %1 (%2);\n").arg(name, spalten.join(", "));
    if (!t.betreuter.isEmpty())
        sql += QStringLiteral("CREATE INDEX ON %1 (kv_betreute_id);\n").arg(name);
    // The programs ask for the rows changed since they last looked.
    sql += QStringLiteral("CREATE INDEX ON %1 (kv_geaendert_am);\n").arg(name);
    sql += QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY;\n"
                          "CREATE POLICY sichtbar ON %1 TO kuravio_buero USING (%2) WITH CHECK (%2);\n"
                          "GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO kuravio_buero;\n"
                          "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO kuravio_buero;\n"
                          "CREATE TRIGGER kv_vorher BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION buero_zeile_vorher();\n")
               .arg(name, sichtbar);
    QStringList argumente{literal(t.schluessel)};
    for (const QString &s : t.sensibel)
        argumente << literal(s);
    sql += QStringLiteral("CREATE TRIGGER kv_protokoll AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW "
                          "EXECUTE FUNCTION buero_protokolliere(%2);\n")
               .arg(name, argumente.join(", "));
    if (t.betreuter == t.schluessel) {
        // The ward table: whoever enters a ward gets it assigned, so the new row passes the check.
        sql += QStringLiteral("CREATE POLICY anlegen ON %1 FOR INSERT TO kuravio_buero WITH CHECK (true);\n"
                              "CREATE TRIGGER kv_neu BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION buero_neuer_betreuter(%2);\n")
                   .arg(name, literal(t.schluessel));
    }
    return sql;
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
    for (const char *kandidat : {"BetreuteID", "RechnungID"}) {
        const int i = t.feldIndex(QString::fromLatin1(kandidat));
        if (i >= 0 && isIntegerType(felder[i].type)) {
            t.betreuter = felder[i].name;
            break;
        }
    }
    for (const FieldDef &f : felder)
        if (IstSensiblesFeldName(dataset, f.name))
            t.sensibel << f.name;
    return t;
}

void legeSchemaAn(PgVerbindung &verwalter, const QList<Tabelle> &tabellen) {
    PgTransaktion tx(verwalter);
    verwalter.skript(QString::fromUtf8(GEMEINSAM));
    for (const Tabelle &t : tabellen)
        verwalter.skript(tabellenSql(verwalter, t));
    verwalter.skript(QString::fromUtf8(GENERATIONSPRUEFUNG));
    for (const Tabelle &t : tabellen)
        if (!t.sensibel.isEmpty())
            verwalter.skript(generationsSql(verwalter, t));
    verwalter.skript(QString::fromUtf8(HAERTUNG));
    tx.commit();
}

void legePersonAn(PgVerbindung &verwalter, const QString &rolle, PersonArt art, const QString &anzeigeName,
                  const QString &passwort) {
    nimmPersonAuf(verwalter, {rolle, art, anzeigeName, passwort, {}, {}});
}

void ordneBetreutenZu(PgVerbindung &verwalter, qint64 betreuteId, const QString &betreuer) {
    verwalter.ausfuehren(QStringLiteral("INSERT INTO buero_betreuung (betreute_id, betreuer) VALUES ($1, $2) ON CONFLICT DO NOTHING"),
                         {betreuteId, betreuer});
}

void setzeAssistenz(PgVerbindung &verwalter, const QString &assistent, const QString &betreuer) {
    verwalter.ausfuehren(QStringLiteral("INSERT INTO buero_assistenz (assistent, betreuer) VALUES ($1, $2) ON CONFLICT DO NOTHING"),
                         {assistent, betreuer});
}

} // namespace buero
