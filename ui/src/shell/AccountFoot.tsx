import { accountDisplayName, accountInitials, repliesDot } from '../logic/accountChip';
import type { ShellState } from './shellState';

// The account part of the side menu's foot. Until the account service says the
// trader is signed in (or when it can't be read) it offers signing in.
export function AccountFoot({ state }: { state: ShellState }) {
  const account = state.accountState.value;
  const openFeedback = () => window.dispatchEvent(new CustomEvent('open-feedback'));

  if (account?.signed_in === true && account.account) {
    const identity = account.account;
    const dot = repliesDot(state.supportUnread.value);
    return (
      <div class="account-foot">
        <button type="button" class="account-chip" onClick={() => state.openSettings('account')}>
          <span class="avatar" aria-hidden="true">
            {accountInitials(identity)}
          </span>
          <span class="account-name">{accountDisplayName(identity)}</span>
          {dot && (
            <span class="badge" title={dot.title}>
              {dot.text}
            </span>
          )}
        </button>
      </div>
    );
  }

  return (
    <div class="account-foot">
      <button type="button" class="primary" onClick={() => state.openSettings('account')}>
        Sign in
      </button>
      <span class="account-foot-line">or create a free account</span>
      <button type="button" title="Report a problem, ask a question or suggest an idea" onClick={openFeedback}>
        <span aria-hidden="true">💬</span> <span class="foot-label">Send feedback</span>
      </button>
    </div>
  );
}
