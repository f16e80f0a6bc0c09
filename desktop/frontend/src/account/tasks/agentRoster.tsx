// Agents as the screens show them: their order and their small mark (photo, name, goal, badge).
import { agentText } from "../backgroundAgents";

export interface AgentRules {
  can_read: boolean;
  can_draft: boolean;
  can_send: boolean;
  require_approval: string[];
  never: string[];
  notes: string[];
}

export interface Agent {
  id: string;
  name?: string;
  avatar_url?: string | null;
  goal?: string;
  preferences?: string[];
  rules?: AgentRules;
  is_default?: boolean;
  hidden?: boolean;
  [key: string]: unknown;
}

export const GOAL_PREVIEW_CHARS = 16;

/** The default agent first, then by name in the language's collation. */
export function sortAgents(agents: readonly Agent[], locale: string): Agent[] {
  const collator = new Intl.Collator(locale === "es" ? "es" : "en");
  return [...agents].sort((a, b) => Number(b.is_default === true) - Number(a.is_default === true) || collator.compare(a.name ?? "", b.name ?? ""));
}

export function AgentPhoto({ url }: { url?: string | null }) {
  return url ? <img className="agent-photo" src={url} alt="" /> : <span className="agent-photo agent-photo-spinner" aria-hidden="true" />;
}

/** Name (or the section's word when empty), the default badge and the start of the goal. */
export function AgentLabel({ agent, locale }: { agent: Agent; locale: string }) {
  return (
    <span>
      <span className="agent-name">{agent.name || agentText(locale, "agents.title")}</span>{" "}
      {agent.is_default && <span className="agent-badge">{agentText(locale, "agents.default")}</span>}
      <br />
      <span className="agent-goal">{(agent.goal ?? "").slice(0, GOAL_PREVIEW_CHARS)}</span>
    </span>
  );
}

export function AgentMark({ agent, locale }: { agent: Agent; locale: string }) {
  return (
    <>
      <AgentPhoto url={agent.avatar_url} />
      <AgentLabel agent={agent} locale={locale} />
    </>
  );
}
