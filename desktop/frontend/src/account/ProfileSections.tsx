// The profile's "My assistant" and "Memory" sections. Each loads when it appears (and again for a new
// token) and keeps its state only while shown; a failed write keeps what was shown before.

import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import type { LocaleStrings } from "../i18n/types";
import { useLocale } from "../i18n/locale";
import { memoryTexts } from "../i18n/areas/profile";
import * as service from "./assistantProfile";
import {
  DEFAULT_ASSISTANT_PROFILE,
  GREETING_MAX_CHARS,
  HUMORS,
  MIN_MEMORY_CHARS,
  PREFERRED_NAME_MAX_CHARS,
  TONES,
  VERBOSITIES,
  defaultMemories,
  type AssistantProfile,
  type MemoriesState,
} from "./assistantProfile";
import { useModalLayer } from "../look/modalLayer";
import "./profile.css";

/** The service calls of the two sections; tests may give their own. */
export type ProfileService = Pick<
  typeof service,
  "fetchAssistantProfile" | "saveAssistantProfile" | "fetchMemories" | "setMemoriesEnabled" | "addMemory" | "editMemory" | "deleteMemory"
>;

type Notify = (text: string, tone?: "success" | "error") => void;

interface Choice<T extends string> {
  value: T;
  label: string;
}

function DropDown<T extends string>({
  label,
  value,
  choices,
  disabled,
  onChange,
}: {
  label: string;
  value: T;
  choices: Choice<T>[];
  disabled: boolean;
  onChange: (v: T) => void;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement | null>(null);
  const button = useRef<HTMLButtonElement | null>(null);
  const list = useRef<HTMLUListElement | null>(null);
  const id = useId();
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open]);
  const closeToButton = () => {
    setOpen(false);
    button.current?.focus();
  };
  // Inside the account hub: an open list takes Escape before the hub does.
  useModalLayer(open, box, { onEscape: closeToButton });
  const current = choices.find((c) => c.value === value) ?? choices[0];
  // An opened list has the focus on the chosen option, so that the arrows, Enter and Space work from there.
  useEffect(() => {
    if (open) list.current?.querySelector<HTMLElement>("[aria-selected='true']")?.focus();
  }, [open]);
  const options = () => [...(list.current?.querySelectorAll<HTMLElement>("[role='option']") ?? [])];
  const onListKey = (e: KeyboardEvent<HTMLUListElement>) => {
    const all = options();
    const at = all.indexOf(document.activeElement as HTMLElement);
    const move = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: all.length - 1 }[e.key];
    if (move !== undefined) {
      e.preventDefault();
      all[Math.max(0, Math.min(all.length - 1, move))]?.focus();
    } else if ((e.key === "Enter" || e.key === " ") && at >= 0) {
      e.preventDefault();
      onChange(choices[at].value);
      closeToButton();
    } else if (e.key === "Tab") setOpen(false);
  };
  return (
    <div className="persona-field persona-dropdown" ref={box}>
      <span className="persona-label" id={`${id}-label`}>
        {label}
      </span>
      <button
        ref={button}
        type="button"
        className="persona-dropdown-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        id={`${id}-value`}
        aria-labelledby={`${id}-label ${id}-value`}
        disabled={disabled}
        onClick={() => setOpen((o) => !o)}
        onKeyDown={(e) => {
          if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
          e.preventDefault();
          setOpen(true);
        }}
      >
        {current.label}
      </button>
      {open && (
        <ul ref={list} className="persona-dropdown-list" role="listbox" aria-label={label} onKeyDown={onListKey}>
          {choices.map((c) => (
            <li
              key={c.value}
              role="option"
              tabIndex={-1}
              aria-selected={c.value === value}
              onClick={() => {
                onChange(c.value);
                closeToButton();
              }}
            >
              {c.label}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

const emptyToNull = (text: string | null) => (text === null || text.trim() === "" ? null : text.trim());

function choicesOf(t: LocaleStrings) {
  return {
    tone: TONES.map((value) => ({
      value,
      label: {
        default: t.assistantPersonaToneDefault,
        direct: t.assistantPersonaToneDirect,
        detailed: t.assistantPersonaToneDetailed,
        casual: t.assistantPersonaToneCasual,
        formal: t.assistantPersonaToneFormal,
      }[value],
    })),
    verbosity: VERBOSITIES.map((value) => ({
      value,
      label: { default: t.assistantPersonaVerbosityDefault, concise: t.assistantPersonaVerbosityConcise, detailed: t.assistantPersonaVerbosityDetailed }[value],
    })),
    humor: HUMORS.map((value) => ({
      value,
      label: { default: t.assistantPersonaHumorDefault, light: t.assistantPersonaHumorLight, none: t.assistantPersonaHumorNone }[value],
    })),
  };
}

function Section({ title, lead, children, className }: { title: string; lead: string; children: ReactNode; className: string }) {
  return (
    <section className={`profile-section ${className}`} aria-label={title}>
      <h3 className="profile-section-title">{title}</h3>
      <p className="profile-section-lead">{lead}</p>
      {children}
    </section>
  );
}

export function PersonaSection({ accessToken, api = service }: { accessToken: string | null; api?: ProfileService }) {
  const { locale: t } = useLocale();
  const [persona, setPersona] = useState<AssistantProfile>({ ...DEFAULT_ASSISTANT_PROFILE });
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState<"saved" | "failed" | null>(null);

  useEffect(() => {
    if (!accessToken) return;
    let live = true;
    setLoading(true);
    setStatus(null);
    void api.fetchAssistantProfile(accessToken).then((p) => {
      if (!live) return;
      setPersona(p);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [accessToken, api]);

  if (!accessToken) {
    return (
      <Section className="persona-section" title={t.assistantPersonaTitle} lead={t.assistantPersonaLead}>
        <p className="profile-note">{t.assistantPersonaSignedOutNote}</p>
      </Section>
    );
  }

  const send = async (next: AssistantProfile) => {
    setSaving(true);
    setStatus(null);
    const answer = await api.saveAssistantProfile(accessToken, {
      ...next,
      preferred_name: emptyToNull(next.preferred_name),
      greeting: emptyToNull(next.greeting),
    });
    setSaving(false);
    if (answer) setPersona(answer);
    setStatus(answer ? "saved" : "failed");
  };

  const disabled = loading || saving;
  const choices = choicesOf(t);
  return (
    <Section className="persona-section" title={t.assistantPersonaTitle} lead={t.assistantPersonaLead}>
      <label className="persona-field">
        <span className="persona-label">{t.assistantPersonaNameLabel}</span>
        <input
          type="text"
          value={persona.preferred_name ?? ""}
          maxLength={PREFERRED_NAME_MAX_CHARS}
          placeholder={t.assistantPersonaNamePlaceholder}
          disabled={disabled}
          onChange={(e) => setPersona({ ...persona, preferred_name: e.target.value })}
        />
      </label>
      <label className="persona-field">
        <span className="persona-label">{t.assistantPersonaGreetingLabel}</span>
        <input
          type="text"
          value={persona.greeting ?? ""}
          maxLength={GREETING_MAX_CHARS}
          placeholder={t.assistantPersonaGreetingPlaceholder}
          disabled={disabled}
          onChange={(e) => setPersona({ ...persona, greeting: e.target.value })}
        />
      </label>
      <div className="persona-choices">
        <DropDown
          label={t.assistantPersonaToneLabel}
          value={persona.tone}
          choices={choices.tone}
          disabled={disabled}
          onChange={(tone) => setPersona({ ...persona, tone })}
        />
        <DropDown
          label={t.assistantPersonaVerbosityLabel}
          value={persona.verbosity}
          choices={choices.verbosity}
          disabled={disabled}
          onChange={(verbosity) => setPersona({ ...persona, verbosity })}
        />
        <DropDown
          label={t.assistantPersonaHumorLabel}
          value={persona.humor}
          choices={choices.humor}
          disabled={disabled}
          onChange={(humor) => setPersona({ ...persona, humor })}
        />
      </div>
      <div className="persona-actions">
        <button type="button" className="persona-save" disabled={disabled} onClick={() => void send(persona)}>
          {saving ? t.assistantPersonaSaving : t.assistantPersonaSave}
        </button>
        <button
          type="button"
          className="persona-reset"
          disabled={disabled}
          // The voice and the orb's accent are chosen elsewhere: a reset keeps them as loaded.
          onClick={() => void send({ ...DEFAULT_ASSISTANT_PROFILE, voice_id: persona.voice_id, orb_accent: persona.orb_accent })}
        >
          {t.assistantPersonaReset}
        </button>
        <span className="profile-status" role="status">
          {status === "saved" ? t.assistantPersonaSaved : status === "failed" ? t.assistantPersonaSaveFailed : ""}
        </span>
      </div>
    </Section>
  );
}

const fill = (template: string, values: Record<string, number>) => template.replace(/\{\{(\w+)\}\}/g, (m, k: string) => (k in values ? String(values[k]) : m));
const longEnough = (text: string) => text.trim().length >= MIN_MEMORY_CHARS;
/** Typed, but too short to keep: the user is told why Add and Save stay off. */
const tooShort = (text: string) => text.trim().length > 0 && !longEnough(text);

function TooShortNote({ id, show, code }: { id: string; show: boolean; code: string }) {
  return (
    <p id={id} className="profile-note memory-too-short" role="status">
      {show ? memoryTexts(code).tooShort(MIN_MEMORY_CHARS) : ""}
    </p>
  );
}

export function MemorySection({ accessToken, notify, api = service }: { accessToken: string | null; notify: Notify; api?: ProfileService }) {
  const { locale: t } = useLocale();
  const [state, setShownState] = useState<MemoriesState>(defaultMemories);
  // A queued request is shaped when it starts, from the state the requests before it left.
  const latest = useRef<MemoriesState>(state);
  const setState = (next: MemoriesState) => {
    latest.current = next;
    setShownState(next);
  };
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState(false);
  const [draft, setDraft] = useState("");
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const draftNote = useId();
  const editNote = useId();
  // Inside the account hub: Escape during an edit cancels the edit, not the hub.
  const editRow = useRef<HTMLLIElement>(null);
  useModalLayer(editing !== null, editRow, { onEscape: () => setEditing(null) });
  // Memory requests run one after another: each waits for the one before it.
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const pending = useRef(0);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    let current = true;
    setLoading(true);
    void api.fetchMemories(accessToken).then((s) => {
      if (!current) return;
      setState(s);
      setLoading(false);
    });
    return () => {
      current = false;
    };
  }, [accessToken, api]);

  /** Queues a request; `write` answers null for nothing left to do once its turn comes. */
  const run = (write: (now: MemoriesState) => Promise<MemoriesState | null> | null, onSuccess?: () => void) => {
    pending.current++;
    setBusy(true);
    const next = queue.current.then(async () => {
      const sent = write(latest.current);
      if (sent === null) return;
      const answer = await sent;
      if (!live.current) return;
      if (answer) {
        setState(answer);
        onSuccess?.();
        notify(t.assistantMemorySaved, "success");
      } else {
        notify(t.assistantMemorySaveFailed, "error");
      }
    });
    queue.current = next.finally(() => {
      pending.current--;
      if (live.current && pending.current === 0) setBusy(false);
    });
  };

  const full = state.memories.length >= state.limit;
  const addDisabled = loading || busy || full;
  const add = () => {
    if (addDisabled || !longEnough(draft)) return;
    const text = draft.trim();
    run(
      () => api.addMemory(accessToken, text),
      () => setDraft(""),
    );
  };
  const saveEdit = () => {
    if (!editing || !longEnough(editing.text)) return;
    const { id, text } = editing;
    run(
      () => api.editMemory(accessToken, id, text.trim()),
      () => setEditing((e) => (e?.id === id ? null : e)),
    );
  };

  // A second click on a memory already deleted by the request before it has nothing left to delete.
  const remove = (id: string) => run((now) => (now.memories.some((m) => m.id === id) ? api.deleteMemory(accessToken, id) : null));

  return (
    <Section className="memory-section" title={t.assistantMemoryTitle} lead={t.assistantMemoryLead}>
      <div className="memory-head">
        <button
          type="button"
          role="switch"
          className="memory-switch"
          aria-checked={state.enabled}
          disabled={loading}
          onClick={() => run((now) => api.setMemoriesEnabled(accessToken, !now.enabled))}
        >
          <span className="memory-switch-knob" aria-hidden="true" />
          {state.enabled ? t.assistantMemoryOn : t.assistantMemoryOff}
        </button>
        <span className="memory-count">{fill(t.assistantMemoryCount, { count: state.memories.length, limit: state.limit })}</span>
      </div>
      {loading ? (
        <ul className="memory-list" aria-busy="true">
          {[0, 1, 2].map((i) => (
            <li key={i} className="memory-row memory-placeholder" data-testid="memory-placeholder" />
          ))}
        </ul>
      ) : state.memories.length === 0 ? (
        <p className="profile-note">{t.assistantMemoryEmpty}</p>
      ) : (
        <ul className="memory-list">
          {state.memories.map((m) =>
            editing?.id === m.id ? (
              <li key={m.id} ref={editRow} className="memory-row memory-editing">
                <input
                  type="text"
                  aria-label={t.assistantMemoryEdit}
                  aria-describedby={editNote}
                  value={editing.text}
                  maxLength={state.max_text_chars}
                  autoFocus
                  onChange={(e) => setEditing({ id: m.id, text: e.target.value })}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") saveEdit();
                  }}
                />
                <button type="button" onClick={() => setEditing(null)}>
                  {t.assistantMemoryCancelEdit}
                </button>
                <button type="button" disabled={!longEnough(editing.text)} onClick={saveEdit}>
                  {t.assistantMemorySaveEdit}
                </button>
                <TooShortNote id={editNote} show={tooShort(editing.text)} code={t.code} />
              </li>
            ) : (
              <li key={m.id} className="memory-row">
                <span className="memory-text">{m.text}</span>
                <button
                  type="button"
                  className="memory-icon"
                  aria-label={t.assistantMemoryEdit}
                  title={t.assistantMemoryEdit}
                  onClick={() => setEditing({ id: m.id, text: m.text })}
                >
                  <svg viewBox="0 0 24 24" aria-hidden="true">
                    <path d="M4 20h4L19 9l-4-4L4 16v4z" />
                  </svg>
                </button>
                <button type="button" className="memory-icon" aria-label={t.assistantMemoryDelete} title={t.assistantMemoryDelete} onClick={() => remove(m.id)}>
                  <svg viewBox="0 0 24 24" aria-hidden="true">
                    <path d="M5 7h14M10 7V4h4v3M7 7l1 13h8l1-13" />
                  </svg>
                </button>
              </li>
            ),
          )}
        </ul>
      )}
      <div className="memory-add">
        <input
          type="text"
          aria-label={t.assistantMemoryAdd}
          aria-describedby={draftNote}
          value={draft}
          maxLength={state.max_text_chars}
          placeholder={t.assistantMemoryPlaceholder}
          disabled={addDisabled}
          onChange={(e) => setDraft(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") add();
          }}
        />
        <button type="button" disabled={addDisabled || !longEnough(draft)} onClick={add}>
          {t.assistantMemoryAdd}
        </button>
      </div>
      <TooShortNote id={draftNote} show={tooShort(draft)} code={t.code} />
    </Section>
  );
}
